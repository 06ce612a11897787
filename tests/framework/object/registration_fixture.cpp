// Nothing references this unit: its registrations must run all the same.
#include "error/KErrorRegistrar.h"
#include "object/KAnyObject.h"

namespace {

class KRegistrationFixture : public KAnyObject {
    K_DECLARE_CLASS(KRegistrationFixture)
};

const KErrorRegistrar kErrors[] = {
    {999001, "KRegistrationFixture::Probe() Error \n\t (KREGISTRATIONFIXTURE_PROBE)", 1},
};

}

K_IMPLEMENT_CLASS(KRegistrationFixture, 9990, KAnyObject)
