#include "api/driver/KDriverObserverBufferedCycleData.h"

#include "api/driver/KCycleDataBuffer.h"
#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KMessageDriver2DriverProxy_cycleDataBuffer.h"
#include "api/driver/KMessageDriverProxy2Driver_getBufferedCycleData.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"
#include "net/KNetObjectEthernetTCP.h"

#include <iostream>
#include <stdexcept>

K_IMPLEMENT_CLASS(KDriverObserverBufferedCycleData, 358, KAnyObject)

namespace {

const char* const kClass = "KDriverObserverBufferedCycleData";

// 35801 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {35801, KDriverMessageErrorText(kClass, "SendBufferedCycleData"), 0},
    {35802, "KDriverObserverBufferedCycleData::GetNextBuffer(): Error. \n \t The ClassID of the received message does not correspond\n \t with the classID of the expected message. \n \t (KDRIVEROBSERVERBUFFEREDCYCLEDATA_GETNEXTBUFFER_RECEIVEDWRONGCYCLEDATA)", 1},
    {35803, KDriverMessageErrorText(kClass, "NextBufferedCycle"), 0},
    {35804, "KDriverObserverBufferedCycleData::NextBuffer(): Error. \n \t (KDRIVEROBSERVERBUFFEREDCYCLEDATA_GETNEXTBUFFER)", 0},
    {35805, "KDriverObserverBufferedCycleData::NextBufferedCycle(): Error. \n \t No more data cycles are available. \n \t (KDRIVEROBSERVERBUFFEREDCYCLEDATA_GETNEXTBUFFEREDCYCLE_ALLCYCLESRECEIVED)", 1},
    {35806, "KDriverObserverBufferedCycleData::Initialise(): Error. \n\t m_encodedSize returned by cycleDataBuffer object = 0. \n \t (KDRIVEROBSERVERBUFFEREDCYCLEDATA_INITIALISE_INVALIDENCODEDSIZE)", 1},
};

}

KDriverObserverBufferedCycleData::KDriverObserverBufferedCycleData(KT850DriverProxy* proxy) : proxy_(proxy) {}

KDriverObserverBufferedCycleData::~KDriverObserverBufferedCycleData() = default;

int KDriverObserverBufferedCycleData::Initialise()
{
    template_.reset();
    area_.clear();
    area_.shrink_to_fit();
    capacity_ = 0;
    batchIndex_ = -1;
    encodedSize_ = proxy_ ? proxy_->GetMinimumEncodedCycleSize() : 0;
    if (encodedSize_ == 0)
        return K_ROOT_ERROR(kErrorInvalidEncodedSize);
    capacity_ = KCycleDataBuffer::kBatchBytes / encodedSize_;
    area_.assign(std::size_t {capacity_} * encodedSize_, 0);
    template_ = std::make_unique<KMessageDriver2DriverProxy_cycleDataBuffer>(area_.data(), capacity_, encodedSize_);
    return 0;
}

int KDriverObserverBufferedCycleData::GetNextBuffer()
{
    if (!template_)
        throw std::logic_error("KDriverObserverBufferedCycleData::GetNextBuffer(): No message buffer");
    KMessageDriverProxy2Driver_getBufferedCycleData request(proxy_->GetServerID());
    if (request.GenerateEvent(proxy_) != 0)
        return K_CASCADE_ERROR(kErrorGetNextBuffer);
    KNetObjectEthernetTCP* data = proxy_->GetDataConnection();
    if (!data)
        return K_ROOT_ERROR(kErrorGetNextBuffer);
    for (int i = 0; i < proxy_->GetNumberOfControllers() && i < KT850DriverProxy::kMaximumControllers; ++i) {
        KMessage* received = template_.get();
        const int result = data->Receive(received);
        // A message of another class is taken off the connection; the template stays.
        std::unique_ptr<KMessage> foreign(received != template_.get() ? received : nullptr);
        if (result != 0)
            return K_CASCADE_ERROR(kErrorGetNextBuffer);
        if (received == nullptr)
            return K_ROOT_ERROR(kErrorGetNextBuffer);
        if (foreign)
            return K_ROOT_ERROR(kErrorReceivedWrongCycleData);
        if (proxy_->ReactToEvent(template_.get()) != 0)
            return K_CASCADE_ERROR(kErrorGetNextBuffer);
    }
    batchIndex_ = 0;
    return 0;
}

int KDriverObserverBufferedCycleData::NextBufferedCycle()
{
    if (batchIndex_ >= 0 && static_cast<uint32_t>(batchIndex_) >= capacity_) {
        if (!template_)
            throw std::logic_error("KDriverObserverBufferedCycleData::NextBufferedCycle(): No message buffer");
        if (template_->IsLastBuffer())
            return K_ROOT_ERROR(kErrorAllCyclesReceived);
        batchIndex_ = -1;
    }
    if (batchIndex_ == -1 && GetNextBuffer() != 0)
        return K_CASCADE_ERROR(kErrorNextBufferedCycle);
    for (int i = 0; i < proxy_->GetNumberOfControllers() && i < KT850DriverProxy::kMaximumControllers; ++i) {
        KCycleDataBuffer* buffer = proxy_->GetCycleDataBuffer(i);
        if (!buffer) {
            batchIndex_ = -1;
            return K_ROOT_ERROR(kErrorNextBufferedCycle);
        }
        if (buffer->NextBufferedCycle() != 0) {
            batchIndex_ = -1;
            return K_CASCADE_ERROR(kErrorNextBufferedCycle);
        }
    }
    ++batchIndex_;
    return 0;
}

int KDriverObserverBufferedCycleData::SelfTest()
{
    constexpr uint32_t kCycles = 20;
    constexpr uint32_t kSize = 10;
    constexpr std::size_t kArea = 256;
    std::vector<uint8_t> area(kArea, 0);
    KMessageDriver2DriverProxy_cycleDataBuffer batch(area.data(), kCycles, kSize);
    std::vector<uint8_t> encoded(kArea, 0);
    int result = 0;

    KMessageWriter writer(encoded.data(), encoded.size());
    batch.Encode(writer);
    if (writer.Written() != batch.BodyLength()) {
        std::cout << "KMessageController2ApplicationPC_cycleDataBuffer::Encode() : Error: \n\t(EncodedObject-buffer) != KMessageController2ApplicationPC_cycleDataBuffer::BodyLength()"
                  << std::endl;
        result = 1;
    }
    KMessageReader reader(encoded.data(), encoded.size());
    batch.Decode(reader);
    if (reader.Consumed() != batch.BodyLength()) {
        std::cout << "KMessageController2ApplicationPC_cycleDataBuffer::Encode() : Error: \n\t(stringToDecode-buffer) != KMessageController2ApplicationPC_cycleDataBuffer::BodyLength()"
                  << std::endl;
        result = 1;
    }
    return result;
}
