#ifndef KPROBEBUTTONS_H
#define KPROBEBUTTONS_H

#include <memory>
#include <vector>

class KClock;
class KConnectionToProbe;
class KProbeButton;
class KProbeCommunicatorLink;

// The probe's buttons: read on every tick, each button's changes reported to the probe
// connection as button events.
class KProbeButtons {
public:
    static constexpr int kClassNumber = 417;
    static constexpr int kErrorGo = 41701;
    static constexpr int kErrorOnButtonEvent = 41702;

    static constexpr int kDefaultPressDelay = 1500;
    static constexpr int kMostButtons = 5;

    // As many buttons as the probe has (the communicator's count).
    KProbeButtons(KConnectionToProbe* connection, KProbeCommunicatorLink* communicator, const KClock& clock);
    ~KProbeButtons();
    KProbeButtons(const KProbeButtons&) = delete;
    KProbeButtons& operator=(const KProbeButtons&) = delete;

    // Reads the buttons once and steps each; 0 or 41701. A reading of 0xFF is no reading.
    int Go();

    // To the probe connection; 0 or 41702.
    int OnButtonEvent(int event, int button);

    // Milliseconds a button must stay pressed to count as held.
    int SetButtonPressDelay(int milliseconds);
    int GetButtonPressDelay() const { return pressDelay_; }

    // Every button released, without an event.
    int Reset();

    int GetNumberOfButtons() const { return static_cast<int>(buttons_.size()); }
    const KProbeButton& GetButton(int index) const { return *buttons_.at(index); }

private:
    KConnectionToProbe* connection_;
    int pressDelay_ = kDefaultPressDelay;
    std::vector<std::unique_ptr<KProbeButton>> buttons_;
    KProbeCommunicatorLink* communicator_;
};

#endif
