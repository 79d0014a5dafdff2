#pragma once
// The INDI client library's client, for one device: each callback, on the library's own
// thread, copies what it was told into an event for the owner. Sending goes through
// properties built here from plain values, so the owner's thread never touches the
// library's copies of the device while its thread updates them. A device's BLOBs (a
// camera's frames) go to the BLOB function instead, on the library's thread, with the
// bytes valid during the call only.
#include "indi/IndiEventQueue.h"
#include "indi/IndiProperty.h"

#include <libindi/baseclient.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class CIndiClient final : public INDI::BaseClient {
public:
    using BlobHandler = std::function<void(std::span<const std::uint8_t> data, const std::string& format)>;

    CIndiClient(std::shared_ptr<CIndiEventQueue> events, std::string device, BlobHandler blobs = {});
    ~CIndiClient() override;

    void Send(const IndiSwitchSet& switches);
    void Send(const IndiNumberSet& numbers);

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
