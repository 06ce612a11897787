#ifndef KPROBECOMMUNICATORLINK_H
#define KPROBECOMMUNICATORLINK_H

#include <array>
#include <cstdint>
#include <set>
#include <string>

class KProbeLoopBound;
class KProbeMetaCommunicator;

// The probe's commands as the probe connection and the device models use them, the alarms
// that the probe's status bytes have raised and not yet been forwarded, and whether the
// wireless kit last reported that the probe does not respond.
//
// Every command returns 0 or an error code; on failure it sets no output value. The meta
// communicator that carries the commands is not owned; it owns the command set.
class KProbeCommunicatorLink {
public:
    static constexpr int kClassNumber = 453;

    KProbeCommunicatorLink(KProbeMetaCommunicator* metaCommunicator, uint16_t probeType,
                           const std::string& probeSoftwareVersion);
    virtual ~KProbeCommunicatorLink();
    KProbeCommunicatorLink(const KProbeCommunicatorLink&) = delete;
    KProbeCommunicatorLink& operator=(const KProbeCommunicatorLink&) = delete;

    // Each pending alarm is one XML document "Alarm"; ordered by text, no duplicates.
    virtual std::set<std::string> GetPendingAlarms() const;
    virtual void ClearPendingAlarms();

    virtual int GetNumberOfTemperatureSensors() const = 0;
    virtual int GetNumberOfButtons() const = 0;
    virtual int GetProbeTipNumber(int& tip) = 0;
    virtual int ActivateAcquisitionLed(bool on) = 0;
    virtual int ActivateExteriorButtonLed(bool on) = 0;
    virtual int ResetError() = 0;
    virtual int SendBeep(int count, int duration) = 0;
    virtual int ActivateBeeper(bool on) = 0;
    virtual int SetBeeperFrequency(int frequency) = 0;
    virtual int SetBeeperVolume(int level) = 0;
    virtual int GetButtonStates(uint8_t& states) = 0;
    virtual int GetTemperature(int sensor, double& temperature) = 0;
    virtual int SetThreeColouredFeedbackLed(int colourCode) = 0;
    virtual int GetBrokenLed(int& led) = 0;
    virtual int GetLedStatus(std::array<uint8_t, 3>& status) = 0;

    virtual bool IsWirelessNotResponding() const;

    // Whether the probe itself took the command that gave the result: 0 when the command
    // succeeded and the wireless kit did not answer it for a probe it cannot reach (such an
    // answer is no failure of the command, but the probe took nothing: the root 45125); the
    // command's own failure code otherwise.
    int CheckTaken(int result);

    // How many commands went out to the probe so far (see KProbeMetaCommunicator); 0 without a
    // meta communicator.
    uint64_t GetCommandsSent() const;
    // Whether a command the probe left unanswered is being recovered (see KProbeMetaCommunicator).
    bool IsRecovering() const;
    // Whether the probe took the command of a call that failed, its answer come late (see
    // KProbeMetaCommunicator); false without a meta communicator.
    bool WasTakenLate(uint64_t call) const;

    // What the exchanges the probe does not take may cost the main loop: one bound for all the
    // items, the meta communicator's, which outlives the command set of each identification.
    KProbeLoopBound& GetLoopBound();

protected:
    std::set<std::string> pendingAlarms_;
    KProbeMetaCommunicator* metaCommunicator_;
    uint16_t probeType_;
    // "major.minor", as the meta communicator read it.
    std::string probeSoftwareVersion_;
    bool wirelessNotResponding_ = false;
};

#endif
