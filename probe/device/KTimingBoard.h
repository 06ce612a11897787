#ifndef KTIMINGBOARD_H
#define KTIMINGBOARD_H

#include "net/KMessageEventHandler.h"
#include "probe/device/KControllerInterfaceBase.h"
#include "probe/device/KNetObjectRS232LinuxSerif.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class KMessageController2TimingBoard_CommandWithData;

// The timing board, reached through the serial-interface daemon. Connecting reads its identity
// and firmware versions into the record; every command operation sends one board command and
// waits for its answer, which reaches the board through the message pump and the answer's
// reaction. The three strober-port operations carry the probe's traffic: they use the
// connection directly, without the pump, and discard whatever comes before their own answer.
//
// Disconnected (no connection, no pump) after construction, after DisconnectFromPeer and after
// a connection that could not be opened; connected otherwise, even when identifying the board
// failed. The board never reconnects by itself: its callers see the failures, and whether the
// connection is lost for good (IsConnectionLost).
//
// Not in the class registry: class number 123 keys the event log and forms the error codes.
class KTimingBoard : public KControllerInterfaceBase {
public:
    static constexpr int kClassNumber = 123;

    static constexpr int kErrorConnectToPeer = 12300;
    static constexpr int kErrorReactToEvent = 12301;
    static constexpr int kErrorGenerateEvent = 12302;
    static constexpr int kErrorWaitForReply = 12303;
    static constexpr int kErrorReactToAllPendingEvents = 12304;
    static constexpr int kErrorSetLed = 12306;
    static constexpr int kErrorSetExposureSequence = 12307;
    static constexpr int kErrorSetTimingBoardMode = 12308;
    static constexpr int kErrorIllegalParameter = 12309;
    static constexpr int kErrorStartTiming = 12310;
    static constexpr int kErrorStopTiming = 12311;
    static constexpr int kErrorSetExposureClockPrescale = 12312;
    static constexpr int kErrorSetExposureClockDutyCycle = 12313;
    static constexpr int kErrorSetCycleClockLeader = 12314;
    static constexpr int kErrorSetCycleClockTrailer = 12315;
    static constexpr int kErrorGetSerialNr = 12317;
    static constexpr int kErrorSetDarkImageMode = 12318;
    static constexpr int kErrorSetTriggerMode = 12319;
    static constexpr int kErrorInvertCycleClockIn = 12320;
    static constexpr int kErrorUseSyncCycleClockIn = 12321;
    static constexpr int kErrorUseSampleEnableIn = 12322;
    static constexpr int kErrorUseSyncSampleEnableIn = 12324;
    static constexpr int kErrorUseInternSampleEnableIn = 12325;
    static constexpr int kErrorSetInternSampleEnableIn = 12326;
    static constexpr int kErrorInvertSampleIn = 12327;
    static constexpr int kErrorUseInternSampleIn = 12328;
    static constexpr int kErrorInvertTriggerOut = 12329;
    static constexpr int kErrorInvertSampleEnableOut = 12330;
    static constexpr int kErrorInvertSampleEnableIn = 12331;
    static constexpr int kErrorGetSoftwareVersion = 12332;
    static constexpr int kErrorBeep = 12333;
    static constexpr int kErrorBuzzer = 12334;
    static constexpr int kErrorWriteStartupConfig = 12335;
    static constexpr int kErrorStartupConfigFile = 12336;
    static constexpr int kErrorStartMeasuring = 12337;
    static constexpr int kErrorStopMeasuring = 12338;
    static constexpr int kErrorStartStream = 12339;
    static constexpr int kErrorStopStream = 12340;
    static constexpr int kErrorConfigStroberPort = 12341;
    static constexpr int kErrorSendToStroberPort = 12342;
    static constexpr int kErrorStroberSendRefused = 12343;
    static constexpr int kErrorStroberConfigRefused = 12344;
    static constexpr int kErrorReceiveFromStroberPort = 12345;
    static constexpr int kErrorStroberNothingReceived = 12347;

    // How long a strober-port configuration or send waits for the board's answer.
    static constexpr int kStroberAnswerWaitMilliseconds = 1000;

    // The pauses of a wait for the board's or the probe's answer after the polls of the daemon
    // that brought nothing: 1 ms after the first, doubling after each further one up to the
    // longest. An answer that comes within a few milliseconds, as a probe's does, is taken
    // within as much again of its coming, and a port where nothing answers costs some 60 polls
    // a second instead of a whole processor. A poll that brings a message is followed by the
    // next at once.
    static constexpr int kLongestEmptyPollPauseMilliseconds = 16;

    // The pause after the empty poll that followed emptyPollsBefore empty polls of one wait.
    static constexpr int EmptyPollPause(int emptyPollsBefore)
    {
        return emptyPollsBefore >= 4 ? kLongestEmptyPollPauseMilliseconds : 1 << emptyPollsBefore;
    }

    // The probe's answers carry nothing that names the command they answer, and one that comes
    // after its wait gave up would be taken by the next wait, ahead of that wait's own. So an
    // answer no wait took (its wait gave up, or nothing waited for it) is owed, and the next
    // command goes out only once the port has brought it, or has stayed without it for as long
    // as a wait for the probe's bytes lasts: a probe that answers late, but within that time,
    // costs time and never a wrong answer, and only after a wait that failed (or a command
    // nothing waited for, whose answer usually is there at once). The owed answer is the
    // probe's bytes that come first, whatever brings them: a strober-port configuration that
    // drops them, or the daemon's late answer to a poll, makes the look before the next command
    // needless. An answer owed on a connection to the daemon that has since been made anew is
    // not looked for: the new connection is a new client to the daemon, which sends it nothing
    // it held for the old one, so an answer the probe gave went with the old one; one that the
    // probe gives so late that it comes on the new one is as any answer later than the look. An
    // owed answer that did not come may still come: the port is out of step, and the next
    // answer stands only when the port stays quiet after it for this long; anything more fails
    // that wait. The quiet is counted in the pauses after the empty polls, not read from the
    // clock.
    static constexpr int kStroberSettleMilliseconds = 50;

    // The exposure sequence has this many entries.
    static constexpr std::size_t kExposureSequenceEntries = 10;

    // One entry of the exposure sequence: the port (1 to 5; 0 marks the last entry) and two
    // parameter bytes, of which one not 0 puts the entry in use.
    struct ExposureSequenceEntry {
        uint16_t port = 0;
        uint8_t first = 0;
        uint8_t second = 0;
    };
    using ExposureSequence = std::array<ExposureSequenceEntry, kExposureSequenceEntries>;

    // A board on the daemon of serial port 1 ("/tmp/serif"), or on the daemon at the path.
    KTimingBoard();
    explicit KTimingBoard(const std::string& daemonPath);
    ~KTimingBoard() override;

    // Connects to the daemon (dropping an earlier connection first) and reads the board's
    // serial number and software versions into the record; 0 or 12300 on top of the cause.
    int ConnectToPeer() override;

    // Drops the pump and the connection; 0.
    int DisconnectFromPeer() override;

    KNetObject* GetConnectionToControllerInterface() override;

    // Whether the connection to the daemon is lost for good: the daemon closed it, or its stream
    // fell out of step. Only ConnectToPeer, with a new connection, goes on from there.
    bool IsConnectionLost() const { return connection_ && connection_->IsConnectionLost(); }

    // The message's reaction on the board (12301) and its sending by the board (12302).
    int ReactToEvent(KMessage* message) override;
    int GenerateEvent(KMessage* message) override;

    // The pump's; 0 while disconnected; 12304 and 12303 on failure.
    int ReactToAllPendingEvents() override;
    int WaitForReply(uint16_t messageNumber, int milliseconds) override;

    // Nothing to prepare; 0.
    int Initialise() override;

    // The board's hardware serial number (not its device id), read anew; 12317.
    int GetSerialNr(std::string& serialNumber);

    // The record's software version after reading both code versions anew; 12332.
    int GetSoftwareVersion(std::string& version);

    // One board command each; 0 or the operation's code. Byte and number arguments go as they
    // are (numbers little-endian); a flag of the Use operations goes inverted (false: 1).
    int SetTimingBoardMode(uint8_t mode);
    int SetExposureClockPrescale(uint16_t prescale);
    int SetExposureClockDutyCycle(uint8_t dutyCycle);
    int SetCycleClockLeader(uint16_t leader);
    int SetCycleClockTrailer(uint32_t trailer);
    int SetDarkImageMode(uint8_t mode);
    int SetTriggerMode(uint8_t mode);
    int UseSyncCycleClockIn(bool use);
    int InvertCycleClockIn(uint8_t invert);
    int UseSampleEnableIn(bool use);
    int InvertSampleIn(uint8_t invert);
    int UseSyncSampleEnableIn(bool use);
    int InvertSampleEnableIn(uint8_t invert);
    int SetInternSampleEnableIn(uint8_t value);
    int UseInternSampleIn(bool use);
    int UseInternSampleEnableIn(bool use);
    int InvertTriggerOut(uint8_t invert);
    int InvertSampleEnableOut(uint8_t invert);
    int StartTiming(uint32_t value);
    // Mode 0 or 1; above 1: 12309 as root and 12311, nothing sent.
    int StopTiming(unsigned mode);
    int SetLed(uint8_t led, uint8_t state) override;
    int Beep(uint16_t duration, uint8_t value);
    int Buzzer(uint8_t value);

    int StartMeasuring() override;
    int StopMeasuring() override;
    int StartStream() override;
    int StopStream() override;

    // Sends the entries in use, then shows the ports in use on LEDs 4 to 8; 0 or 12307.
    int SetExposureSequence(const ExposureSequence& entries);

    // Copies 128 bytes of the file "config" in the working directory into the board's start-up
    // configuration; 0, 12336 (no file) or 12335.
    int WriteStartupConfig();

    // The byte the board reports on request, as an unsigned 16-bit value (-1 reads 65535);
    // 0 when the query fails.
    uint16_t QueryBoardByte() override;

    // Configures a strober port (opcode 1024 to 1026) with the OR of the four codes; 0 or
    // 12341 (12344 below it when the board refused).
    int ConfigStroberPort(uint16_t opcode, uint8_t baudRate, uint8_t wordLength, uint8_t stopBits, uint8_t parity);

    // Sends count bytes out of a strober port (opcode 1033 to 1035); 0 or 12342 (12343 below it
    // when the board refused, a failed poll's code when the port was being watched for an owed
    // answer, see kStroberSettleMilliseconds). Watching for an owed answer lasts as long as
    // the last wait for the probe's bytes was given, and ends as soon as the answer is there;
    // one owed on an earlier connection to the daemon is not watched for.
    int SendToStroberPort(uint16_t opcode, uint16_t count, const uint8_t* bytes);

    // Collects count bytes from the strober port into the buffer (which holds count bytes)
    // within timeout milliseconds, and the last status byte other than 0 the probe reported.
    // Polls the daemon, pausing after each poll that brought nothing (see EmptyPollPause).
    // 0, 12347 as the only root (time-out, the daemon did not answer a poll, or more than one
    // answer came while the port was out of step, see kStroberSettleMilliseconds) or 12345.
    // Bytes beyond count are never written: dropped while the port is in step, a failure while
    // it is not. A wait that ends without all its bytes leaves the rest owed.
    int ReceiveFromStroberPort(uint16_t count, uint8_t* buffer, int timeoutMilliseconds, uint8_t& status);

    // The number of the probe's answer owed at present (each one owed has its own; 0: none owed),
    // and whether the owed answer of that number came whole after its wait gave up: while it was
    // looked for before the next command, dropped around a configuration, or, the look given up,
    // ahead of the next wait's own answer; with the status byte it brought. Queries: they change
    // nothing.
    uint64_t GetOwedAnswer() const { return stroberAnswerOwed_ ? stroberOwedNumber_ : 0; }
    bool CameLate(uint64_t owed, uint8_t& status) const;

    // The clock of that time-out from now on, instead of the steady clock. Not owned: it must
    // outlive the board.
    void SetStroberAnswerClock(const KClock& clock) { stroberAnswerClock_ = &clock; }

    // The clock of the waits for the board's answers to its commands from now on (a
    // strober-port command's and every other command's), instead of the steady clock. Not
    // owned: it must outlive the board.
    void SetAnswerClock(const KClock& clock);

    // The clock of each wait for the daemon's answer to a message (the serif client's wait)
    // from now on, instead of the steady clock. Not owned: it must outlive the board.
    void SetDaemonClock(const KClock& clock);

    // For the board's answers.
    void SetQueryAnswer(int8_t answer) { queryAnswer_ = answer; }
    void SetExtensionVersionNumber(float version) { extensionVersionNumber_ = version; }
    float GetExtensionVersionNumber() const { return extensionVersionNumber_; }

private:
    void Register();

    // Sends one command with the data bytes through GenerateEvent; 0 or code.
    int SendCommand(uint16_t opcode, std::initializer_list<uint8_t> data, int code);

    // Sends a command through GenerateEvent and then the same message rewritten to the
    // second opcode; 0 or code.
    int SendQueryPair(uint16_t firstOpcode, uint16_t secondOpcode, int code);

    // One poll of the daemon for the next message (none when nothing came); after one that
    // brought nothing, the pause on the clock that follows the wait's empty polls before it,
    // which it counts. The connection's result.
    int Poll(std::unique_ptr<KMessage>& message, const KClock& clock, int& emptyPolls);

    // The failure of a poll for the probe's bytes: 12347 as the only root when the daemon left
    // the poll unanswered, else 12345 on top of the cause.
    int StroberPollFailed();

    // What one collection brought of the probe's bytes.
    struct StroberBytes {
        uint16_t total = 0;          // bytes taken, at most the count asked for
        bool beyondCount = false;    // more came than the count
        bool complete = false;       // the count came (a count of 0: any answer)
    };

    // Polls for the probe's bytes until count of them came or the milliseconds passed on the
    // strober clock, keeping them in the buffer when there is one; the last status byte other
    // than 0 goes to status. 0 also when the time ran out (got tells), or a failed poll's code.
    int CollectStroberBytes(uint16_t count, uint8_t* buffer, int milliseconds, uint8_t& status, StroberBytes& got);

    // From now on the probe owes an answer, or so many bytes of one (0: any answer), asked on
    // the present connection to the daemon.
    void OweStroberAnswer(uint16_t bytes);

    // The answer owed is no longer looked for; it may still come, so the port is out of step.
    void GiveUpOwedAnswer();

    // Drops the owed answer when the port brings it in time; the port is out of step when it
    // does not. 0, or a failed poll's code (the answer still owed).
    int DrainStroberPort();

    // A message that a strober-port configuration drops: the probe's bytes it carries go to the
    // answer owed, which is owed no longer once they make it whole.
    void TakeOwedAnswer(const KMessage& message);
    // The answer owed came whole after its wait, with the status byte.
    void OwedAnswerCame(uint8_t status);

    // Polls until the strober port has been quiet for kStroberSettleMilliseconds; 0, 12347 as
    // the only root when anything came (the answer taken, with that status, was then the one the
    // last look for an owed answer gave up on), or a failed poll's code.
    int SettleStroberPort(uint8_t status);

    // Sends a strober-port command on the connection and reacts to its answer alone; 0,
    // or failedCode (refusedCode below it when the board refused).
    int ExchangeOnStroberPort(KMessageController2TimingBoard_CommandWithData& command, int failedCode,
                              int refusedCode);

    std::string daemonPath_;
    std::unique_ptr<KNetObjectRS232LinuxSerif> connection_;
    std::unique_ptr<KMessageEventHandler<KTimingBoard>> pump_;
    int16_t queryAnswer_ = 0;
    float extensionVersionNumber_ = 0.0f;
    // Whether every answer the probe sent so far was taken by the wait meant for it, or
    // dropped as owed.
    bool stroberInStep_ = true;
    // Whether an answer is owed, and how many of its bytes (0: any answer, as for a command
    // that no wait took the answer of).
    bool stroberAnswerOwed_ = false;
    uint16_t stroberOwedBytes_ = 0;
    // The number of the last answer owed and the status its bytes brought so far, the number of the
    // last one a look gave up on, and of the last owed one that came whole after its wait, with its
    // status.
    uint64_t stroberOwedNumber_ = 0;
    uint8_t stroberOwedStatus_ = 0;
    uint64_t stroberGivenUpNumber_ = 0;
    uint64_t stroberLateNumber_ = 0;
    uint8_t stroberLateStatus_ = 0;
    // The time-out of the last wait for the probe's bytes: how long an owed answer is looked for.
    int stroberAnswerMilliseconds_ = 0;
    // The number of the connection to the daemon the answer owed was asked on (0: one of a
    // connection object that is gone).
    uint32_t stroberOwedConnection_ = 0;
    const KClock* stroberAnswerClock_ = &KClock::System();
    const KClock* answerClock_ = &KClock::System();
    const KClock* daemonClock_ = &KClock::System();
};

#endif
