/*
 * Gives the tests a base class whose Update() counts its calls and returns a preset result, a
 * class derived from it, and an unrelated sibling.
 */
#ifndef TEST_CLASSES_H
#define TEST_CLASSES_H

#include "object/KAnyObject.h"

// A small class hierarchy for the object-model tests: 9001 <- 9002, and 9003 beside them.
class KTestBase : public KAnyObject {
    K_DECLARE_CLASS(KTestBase)
    int value = 0;
    int updates = 0;
    int updateResult = 0;
    int Update(KAnyObject*) override
    {
        ++updates;
        return updateResult;
    }
    // The cast is unchecked, so source must be a KTestBase or derived from it.
    void Copy(const KAnyObject* source) override { value = static_cast<const KTestBase*>(source)->value; }
};

class KTestDerived : public KTestBase {
    K_DECLARE_CLASS(KTestDerived)
};

class KTestOther : public KAnyObject {
    K_DECLARE_CLASS(KTestOther)
};

#endif
