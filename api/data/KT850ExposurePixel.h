#ifndef KT850EXPOSUREPIXEL_H
#define KT850EXPOSUREPIXEL_H

#include "api/data/KOperation.h"
#include "message/KMessage.h"

#include <memory>

// The raw sensor data one camera read of one marker's exposure: per lens (0, 1, 2) a window
// of at most 2048 pixel values with the window's statistics, and the error code the driver
// reported for the lens (0 counts as visible, below 1000 as valid).
//
// The exposure keeps its data in one pixel buffer of 12368 bytes (PixelBuffer), made by the
// constructor when asked, else by the first Decode, and overwritten in place by every later
// decode. Addresses into it (GetPixels, GetLastPixel) stay valid as long as the exposure.
//
// Body (86 + 2 x (w0 + w1 + w2) bytes, w the window sizes): u16 identification word 1, u16
// identification word 2, u32 time stamp, then per lens u16 error code, the 24-byte window
// header in buffer order and as many u16 pixel values as the window size. An exposure
// without a buffer has body length 0 and writes nothing.
//
// Without a buffer, or for a lens outside 0 to 2, the window getters answer 0 or null.
class KT850ExposurePixel final : public KMessage {
    K_DECLARE_CLASS(KT850ExposurePixel)

public:
    static const int kLenses = 3;
    static const int kMaxWindowPixels = 2048;
    // Head and three lens heads: the body of an exposure whose windows are empty.
    static const uint16_t kMinBodyLength = 86;
    // A window size of 0 or above kMaxWindowPixels is sent as this many pixels.
    static const uint16_t kDefaultWindowSize = 40;

    struct WindowHeader {
        uint16_t firstPixelIndex;  // of the window on the sensor
        uint16_t windowSize;       // pixels in the window
        uint32_t exposureInterval;
        uint16_t maxIntensity;
        uint16_t minIntensity;
        uint32_t averageIntensity;
        uint16_t maxConvoluted;
        uint16_t maxOutsideConvoluted;
        uint32_t averageConvoluted;
    };

    struct Window {
        WindowHeader header;
        uint16_t pixels[kMaxWindowPixels];  // the first windowSize of them are meaningful
    };

    struct PixelBuffer {
        uint16_t identification1;
        uint16_t identification2;
        uint32_t timeStamp;
        Window windows[kLenses];
    };

    explicit KT850ExposurePixel(bool createBuffer = false, std::unique_ptr<KOperation> operation = nullptr);

    // The exposure's head, windows and pixels; null until the buffer is made.
    PixelBuffer* GetPixelBuffer() const { return buffer_.get(); }
    uint32_t GetTimeStamp() const { return timeStamp_; }

    uint16_t GetFirstPixelIndex(int lens) const;
    uint16_t GetWindowSize(int lens) const;
    uint32_t GetExposureInterval(int lens) const;
    uint16_t GetMaxIntensity(int lens) const;
    uint16_t GetMinIntensity(int lens) const;
    uint32_t GetAverageIntensity(int lens) const;
    uint16_t GetMaxConvoluted(int lens) const;
    uint16_t GetMaxOutsideConvoluted(int lens) const;
    uint32_t GetAverageConvoluted(int lens) const;
    // The window's first pixel value.
    uint16_t* GetPixels(int lens) const;
    // Pixel value window size - 1; null for an empty window or one larger than it can be.
    uint16_t* GetLastPixel(int lens) const;

    uint16_t GetLastError(int lens) const;
    // 1 when the lens's error code is below 1000.
    int IsValid(int lens) const;
    // 1 when all three lenses are valid.
    int IsValid() const;
    // 1 when the lens's error code is 0.
    int IsVisible(int lens) const;
    // A pixel exposure carries neither: always 0.
    uint32_t GetTimeOfMeasurement(int) const { return 0; }
    uint32_t GetExposurePeriod() const { return 0; }

    // Replaces every window size of 0 or above 2048 by 40 in the buffer first: reading the
    // length fixes what a following Encode writes.
    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    // Makes the buffer when there is none. A window size above 2048 fails with 7003 (root)
    // before any of the window's pixels are read; the lenses before it keep their new values.
    int Decode(KMessageReader& reader) override;

    // Clears the three error codes, runs the operation and, when it sets the changed flag to
    // 1, notifies the observers; 0, 7311 without an operation, 7310 when the operation or the
    // notification fails.
    virtual int DoOperation();
    // Runs DoOperation; 0 or 7306.
    int Update(KAnyObject* subject) override;

private:
    // The lens's window, or null without a buffer or for a lens outside 0 to 2.
    Window* At(int lens) const;
    void NormaliseWindowSizes() const;

    template <class T>
    T Header(int lens, T WindowHeader::*field) const
    {
        const Window* w = At(lens);
        return w != nullptr ? w->header.*field : T();
    }

    std::unique_ptr<PixelBuffer> buffer_;
    std::unique_ptr<KOperation> operation_;
    uint16_t errorCodes_[kLenses] = {};
    uint32_t timeStamp_ = 0;  // the buffer's, as last decoded
};

#endif
