/*
 * Answers for whatever a board kind does not override: failures pass through NotImplemented() so
 * that they leave the same root error, null or 0 stands for what is absent, and the one piece of
 * state is the record that GetSystemInfo() hands out.
 */
#include "probe/device/KControllerInterfaceBase.h"

#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"

namespace {

const int kInterfaceCode = 2;

}

int KControllerInterfaceBase::NotImplemented()
{
    KErrorHandler::GetInstance()->SetRootError(kNotImplemented, KErrorMap::GetInstance()->GetText(kNotImplemented));
    return kNotImplemented;
}

int KControllerInterfaceBase::ConnectToPeer()
{
    return NotImplemented();
}

int KControllerInterfaceBase::DisconnectFromPeer()
{
    return NotImplemented();
}

KNetObject* KControllerInterfaceBase::GetConnectionToControllerInterface()
{
    // KMessageController2TimingBoard_CommandWithData::GenerateEvent() tests for null and then
    // raises 32610 without sending.
    return nullptr;
}

KAnyObject* KControllerInterfaceBase::GetAuxiliaryObject()
{
    return nullptr;
}

int KControllerInterfaceBase::ReactToEvent(KMessage*)
{
    return NotImplemented();
}

int KControllerInterfaceBase::GenerateEvent(KMessage*)
{
    return NotImplemented();
}

int KControllerInterfaceBase::ReactToAllPendingEvents()
{
    return NotImplemented();
}

int KControllerInterfaceBase::WaitForReply(uint16_t, int)
{
    return NotImplemented();
}

int KControllerInterfaceBase::Initialise()
{
    return NotImplemented();
}

int KControllerInterfaceBase::SetLed(uint8_t, uint8_t)
{
    return 0;
}

KSystemInfoTimingBoard* KControllerInterfaceBase::GetSystemInfo()
{
    // Points into this object, so it is valid only while the board lives, and writing through it
    // changes the board's own record.
    return &systemInfo_;
}

int KControllerInterfaceBase::StartMeasuring()
{
    return 0;
}

int KControllerInterfaceBase::StartStream()
{
    return 0;
}

int KControllerInterfaceBase::StopStream()
{
    return 0;
}

int KControllerInterfaceBase::StopMeasuring()
{
    return 0;
}

int KControllerInterfaceBase::GetInterfaceCode()
{
    return kInterfaceCode;
}

uint16_t KControllerInterfaceBase::QueryBoardByte()
{
    return 0;
}
