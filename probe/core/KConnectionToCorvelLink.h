#ifndef KCONNECTIONTOCORVELLINK_H
#define KCONNECTIONTOCORVELLINK_H

#include <string>

class KSystemInfoProbe;

// What the probe side reports to the link to the application PC. The link implements it; the
// connection to the probe holds a pointer to it and owns nothing of it (main owns both sides,
// which know each other only through this interface and KConnectionToProbeLink).
//
// Every operation hands the event to the link's current state and returns 0 or an error code;
// a failure leaves its entries in the calling thread's error tree. While the link has no
// connection to the PC the events are dropped without a failure.
class KConnectionToCorvelLink {
public:
    KConnectionToCorvelLink(const KConnectionToCorvelLink&) = delete;
    KConnectionToCorvelLink& operator=(const KConnectionToCorvelLink&) = delete;

    // The probe side has failed: the link reports the calling thread's error tree to the PC.
    virtual int OnError() = 0;

    // An alarm of the probe, as the XML document "Alarm"; the link keeps no reference to it.
    virtual int OnProbeAlarm(const std::string& alarm) = 0;

    // A button changed: what happened (0 pressed, 1 released before the press delay passed,
    // 2 still pressed when it passed, 3 released after it) and the button's bit number in the
    // probe's button mask.
    virtual int OnButtonEvent(int event, int button) = 0;

    // A temperature sensor reports a new whole-degree temperature; sensors count from 0.
    virtual int OnTemperatureEvent(int temperature, int sensor) = 0;

    // The tip now on the probe.
    virtual int OnNewTipNumber(int tip) = 0;

    // The probe has gone. On success the link forgets the probe record it was given.
    virtual int OnProbeDisconnected() = 0;

    // A probe has connected; the record describes it and the probe process. The record stays
    // the probe side's: on success the link keeps the pointer until the probe disconnects.
    virtual int OnProbeConnected(KSystemInfoProbe* probe) = 0;

protected:
    KConnectionToCorvelLink() = default;
    // Neither side deletes the other through this interface.
    ~KConnectionToCorvelLink() = default;
};

#endif
