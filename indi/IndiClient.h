#pragma once
// The INDI client library's client, for one device (or, named none, for every device of the
// server, as a search for cameras needs): each callback, on the library's own thread,
// copies what it was told into an event for the owner. Sending goes through
// properties built here from plain values, so the owner's thread never touches the
// library's copies of the device while its thread updates them. A device's BLOBs (a
// camera's frames) go to the BLOB function instead, on the library's thread, with the
// bytes valid during the call only.
#include "indi/IndiEventQueue.h"
#include "indi/IndiProperty.h"
#include "indi/IndiTarget.h"

#include <libindi/baseclient.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class CIndiClient final : public INDI::BaseClient {
public:
    using BlobHandler = std::function<void(std::span<const std::uint8_t> data, const std::string& format)>;

    // device empty: every device the server has.
    CIndiClient(std::shared_ptr<CIndiEventQueue> events, std::string device, BlobHandler blobs = {});
    ~CIndiClient() override;

    // Connects to the target's server, waiting at most timeout, with SIGPIPE held off
    // while the library writes; false when the server did not answer.
    bool ConnectTo(const IndiTarget& target, std::chrono::milliseconds timeout);
    // Each send holds SIGPIPE off while the library writes; false when the server was
    // not connected, or was lost in the sending.
    bool Send(const IndiSwitchSet& switches);
    bool Send(const IndiNumberSet& numbers);
    // Asks the device to connect to its hardware.
    bool ConnectDevice();
    // Leaves the server if it is still there, with SIGPIPE held off.
    void Leave();

protected:
    void newProperty(INDI::Property property) override;
    void updateProperty(INDI::Property property) override;
    void removeProperty(INDI::Property property) override;
    void newMessage(INDI::BaseDevice device, int messageId) override;
    void serverDisconnected(int exitCode) override;

private:
    bool Ours(const INDI::Property& property) const;
    void Push(IndiEvent::Kind kind, const INDI::Property& property);

    const std::shared_ptr<CIndiEventQueue> m_events;
    const std::string m_device;
    const BlobHandler m_blobs;
};
