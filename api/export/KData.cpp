/*
 * Keeps a borrowed pointer to a cycle record: assignment shares the record, and no member here
 * allocates or frees it.
 */
#include "api/export/KData.h"

#include "api/data/KCycleData.h"

KData::KData() : cycleData_(nullptr) {}

KData::KData(KCycleData* cycleData) : cycleData_(cycleData) {}

KData::~KData()
{
    cycleData_ = nullptr;
}

KData& KData::operator=(const KData& other)
{
    cycleData_ = other.cycleData_;
    return *this;
}

uint16_t KData::GetCycleNumber() const
{
    return cycleData_ != nullptr ? cycleData_->GetCycleNumber() : 0;
}
