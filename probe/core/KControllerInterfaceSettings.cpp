/*
 * Gives a message class without fields its class number 89 and a full set of operations, which
 * leave their arguments untouched and, where they return a code, report 0.
 */
#include "probe/core/KControllerInterfaceSettings.h"

K_IMPLEMENT_CLASS(KControllerInterfaceSettings, 89, KMessage)

KControllerInterfaceSettings::KControllerInterfaceSettings()
    : KMessage(0)
{
}

void KControllerInterfaceSettings::Copy(const KAnyObject*)
{
}

int KControllerInterfaceSettings::ReadObject(KArchive*)
{
    return 0;
}

int KControllerInterfaceSettings::WriteObject(KArchive*)
{
    return 0;
}

uint16_t KControllerInterfaceSettings::BodyLength() const
{
    // Matches Encode, which writes no bytes.
    return 0;
}

int KControllerInterfaceSettings::Encode(KMessageWriter&) const
{
    return 0;
}

int KControllerInterfaceSettings::Decode(KMessageReader&)
{
    return 0;
}

void KControllerInterfaceSettings::Print(std::ostream&) const
{
}
