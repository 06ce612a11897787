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

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>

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
    {35807, "KDriverObserverBufferedCycleData::GetNextBuffer(): Error. \n \t Batches of the last request have not come: none is asked for until they have. \n \t (KDRIVEROBSERVERBUFFEREDCYCLEDATA_GETNEXTBUFFER_BATCHESOWED)", 1},
    {35808, "KDriverObserverBufferedCycleData::NextBufferedCycle(): Error. \n \t The driver reports other controllers than the buffered cycles are laid out for: initialise again. \n \t (KDRIVEROBSERVERBUFFEREDCYCLEDATA_NEXTBUFFEREDCYCLE_CONTROLLERSCHANGED)", 1},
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
    ResetBufferIndex();
    controllers_ = 0;
    while (controllers_ < KT850DriverProxy::kMaximumControllers && proxy_) {
        const KCycleDataBuffer* buffer = proxy_->GetCycleDataBuffer(controllers_);
        if (!buffer || buffer->GetEncodedCycleSize() == 0)
            break;
        ++controllers_;
    }
    encodedSize_ = proxy_ ? proxy_->GetMinimumEncodedCycleSize() : 0;
    if (encodedSize_ == 0)
        return K_ROOT_ERROR(kErrorInvalidEncodedSize);
    capacity_ = KCycleDataBuffer::kBatchBytes / encodedSize_;
    area_.assign(std::size_t {capacity_} * encodedSize_, 0);
    template_ = std::make_unique<KMessageDriver2DriverProxy_cycleDataBuffer>(area_.data(), capacity_, encodedSize_);
    return 0;
}

void KDriverObserverBufferedCycleData::ResetBufferIndex()
{
    batchIndex_ = -1;
    keepOwed_ = false;
}

void KDriverObserverBufferedCycleData::ForgetOwedBatches()
{
    ResetBufferIndex();
    owedBatches_ = 0;
}

int KDriverObserverBufferedCycleData::CheckControllers() const
{
    // A driver with fewer controllers would leave buffers with cycles of an earlier batch, one
    // with more would send batches that no request takes.
    const int32_t reported = proxy_->GetNumberOfControllers();
    if (reported == controllers_)
        return 0;
    return K_ROOT_ERROR_DETAILS(kErrorControllersChanged, "the driver reports " + std::to_string(reported)
                                                              + " controllers, the buffers are laid out for "
                                                              + std::to_string(controllers_));
}

int KDriverObserverBufferedCycleData::GetNextBuffer()
{
    if (!template_)
        throw std::logic_error("KDriverObserverBufferedCycleData::GetNextBuffer(): No message buffer");
    const int laidOut = CheckControllers();
    if (laidOut != 0)
        return laidOut;
    KNetObjectEthernetTCP* data = proxy_->GetDataConnection();
    if (!data)
        return K_ROOT_ERROR(kErrorGetNextBuffer);
    bool asked = false;
    for (;;) {
        if (owedBatches_ == 0 && keepOwed_) {
            keepOwed_ = false;
            batchIndex_ = 0;
            return 0;
        }
        int result = 0;
        if (owedBatches_ > 0) {
            result = TakeOwedBatch(*data, asked);
        } else {
            result = Request(*data);
            asked = true;
        }
        if (result == 0)
            continue;
        // Past the bound a batch still owed could come after a later request went out, and be
        // taken for one of its own: the connection is given up instead.
        if (owedBatches_ > 0 && !data->IsConnectionLost()
            && proxy_->GetClock().ElapsedSince(requestedAt_) >= kOwedBatchesMilliseconds) {
            data->Close();
            return K_ROOT_ERROR_DETAILS(kErrorBatchesOwed, std::to_string(owedBatches_) + " batches owed for "
                                                               + std::to_string(kOwedBatchesMilliseconds)
                                                               + " ms: the data connection is given up");
        }
        return result;
    }
}

int KDriverObserverBufferedCycleData::Request(KNetObjectEthernetTCP& data)
{
    std::vector<KMessage*> expected {template_.get()};
    uint32_t index = KNetObjectEthernet::kNoIndex;
    // No batch comes over a connection that is gone: the driver is asked for none, and the
    // receive tells the connection's failure (a message it still held is no answer to this).
    if (data.IsConnectionLost())
        return data.Receive(expected, index) != 0 ? K_CASCADE_ERROR(kErrorGetNextBuffer)
                                                  : K_ROOT_ERROR(kErrorGetNextBuffer);
    // What came before the request goes out is none of its batches.
    proxy_->DiscardWaitingCycles();
    for (int i = 0; i < controllers_; ++i)
        proxy_->GetCycleDataBuffer(i)->Empty();
    KMessageDriverProxy2Driver_getBufferedCycleData request(proxy_->GetServerID());
    proxy_->SetRefusedCommand(0);
    const int asked = request.GenerateEvent(proxy_);
    // A request that went out brings its batches, unless the driver refused it: one for each
    // controller it reported by its answer. They are the request's only for the controllers
    // the buffers are laid out for.
    const uint16_t sent = request.GetMessageNumber();
    if (sent != 0 && !(asked != 0 && proxy_->GetRefusedCommand() == sent)) {
        owedBatches_ = static_cast<uint32_t>(std::max(proxy_->GetNumberOfControllers(), 0));
        keepOwed_ = CheckControllers() == 0;
        requestedAt_ = proxy_->GetClock().Now();
    }
    if (asked != 0)
        return K_CASCADE_ERROR(kErrorGetNextBuffer);
    return CheckControllers();
}

int KDriverObserverBufferedCycleData::TakeOwedBatch(KNetObjectEthernetTCP& data, bool asked)
{
    std::vector<KMessage*> expected {template_.get()};
    uint32_t index = KNetObjectEthernet::kNoIndex;
    // Within the data connection's wait, and never past the bound of the batches owed: a wait of
    // a measurement (30 s) would otherwise hold the first failure of a batch that never comes
    // until long after the bound.
    const int32_t left = std::max(kOwedBatchesMilliseconds - proxy_->GetClock().ElapsedSince(requestedAt_), 0);
    const int result = proxy_->ReceiveDataWithin(expected, index, std::min(proxy_->DataWaitMilliseconds(), left));
    if (index == KNetObjectEthernet::kNoIndex) {
        // A message of another class settles nothing; it is taken off and dropped.
        if (result == KNetObjectEthernet::kErrorNotPreallocated) {
            KMessage* other = nullptr;
            data.Receive(other);
            delete other;
            return K_ROOT_ERROR(kErrorReceivedWrongCycleData);
        }
        if (result == KNetObjectEthernet::kErrorNotAMessageClass)
            return K_ROOT_ERROR(kErrorReceivedWrongCycleData);
        if (result == KNetObject::kErrorNoIncomingData && !asked)
            return K_ROOT_ERROR_DETAILS(kErrorBatchesOwed, std::to_string(owedBatches_) + " batches owed");
        return K_CASCADE_ERROR(kErrorGetNextBuffer);
    }
    --owedBatches_;
    // A batch refused leaves its request without that controller's cycles: the rest of it is
    // dropped as it comes.
    if (result != 0 || (keepOwed_ && proxy_->ReactToEvent(template_.get()) != 0)) {
        keepOwed_ = false;
        return K_CASCADE_ERROR(kErrorGetNextBuffer);
    }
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
    if ((batchIndex_ == -1 ? GetNextBuffer() : CheckControllers()) != 0)
        return K_CASCADE_ERROR(kErrorNextBufferedCycle);
    for (int i = 0; i < controllers_; ++i) {
        if (proxy_->GetCycleDataBuffer(i)->NextBufferedCycle() != 0) {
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
