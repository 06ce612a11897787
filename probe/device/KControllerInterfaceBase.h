#ifndef KCONTROLLERINTERFACEBASE_H
#define KCONTROLLERINTERFACEBASE_H

#include "probe/core/KSystemInfoTimingBoard.h"

#include <cstdint>

class KAnyObject;
class KMessage;
class KNetObject;

// A board between a controller and its signals (a timing board or a controller-interface
// board), as its owner drives it: the connection to the board, the message exchange with it,
// and what every such board offers. The record says who the board is once it is connected.
//
// Operations a board kind does not have answer by default: those that must do something fail
// with the system-wide code 1 (not implemented), as the root of the error tree and without an
// event; the switches (LED, measuring, streaming) succeed without effect.
class KControllerInterfaceBase {
public:
    static constexpr int kNotImplemented = 1;

    KControllerInterfaceBase() = default;
    virtual ~KControllerInterfaceBase() = default;
    KControllerInterfaceBase(const KControllerInterfaceBase&) = delete;
    KControllerInterfaceBase& operator=(const KControllerInterfaceBase&) = delete;

    virtual int ConnectToPeer();
    virtual int DisconnectFromPeer();

    // The connection to the board, or null while there is none.
    virtual KNetObject* GetConnectionToControllerInterface();

    // An object the board kind may keep beside its connection; null here.
    virtual KAnyObject* GetAuxiliaryObject();

    // The message's reaction on this board, and its sending by this board.
    virtual int ReactToEvent(KMessage* message);
    virtual int GenerateEvent(KMessage* message);

    virtual int ReactToAllPendingEvents();
    virtual int WaitForReply(uint16_t messageNumber, int milliseconds);

    virtual int Initialise();

    virtual int SetLed(uint8_t led, uint8_t state);

    // The board's record: every text "Undefined" until the board has been identified.
    virtual KSystemInfoTimingBoard* GetSystemInfo();

    virtual int StartMeasuring();
    virtual int StartStream();
    virtual int StopStream();
    virtual int StopMeasuring();

    // The kind of interface the board is: 2.
    virtual int GetInterfaceCode();

    // A byte the board reports on request; 0 here.
    virtual uint16_t QueryBoardByte();

protected:
    // Code 1 as the root of the calling thread's error tree, without an event; returns 1.
    static int NotImplemented();

    KSystemInfoTimingBoard systemInfo_;
};

#endif
