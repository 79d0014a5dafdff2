/*
 * Turns INDI library callbacks into plain IndiEvent copies pushed onto a shared queue, filtered to
 * one device; an empty device name accepts every device. The queued copies hold only names, states
 * and values, so readers never keep library objects. BLOB updates skip the queue and go straight
 * to the handler. Outgoing work (ConnectTo, Leave, Send) keeps a CSigpipeGuard alive around the
 * socket calls.
 */
#include "indi/IndiClient.h"

#include "indi/SigpipeGuard.h"

#include <libindi/basedevice.h>
#include <libindi/indipropertyblob.h>
#include <libindi/indipropertynumber.h>
#include <libindi/indipropertyswitch.h>
#include <libindi/indipropertytext.h>

namespace {

// IPS_IDLE and any state not named here map to Idle.
IndiState StateOf(IPState state)
{
    switch (state) {
    case IPS_OK: return IndiState::Ok;
    case IPS_BUSY: return IndiState::Busy;
    case IPS_ALERT: return IndiState::Alert;
    case IPS_IDLE: break;
    }
    return IndiState::Idle;
}

// Copies switches, numbers and texts element by element. Any other type keeps only its name and
// state, and a null text becomes "".
IndiPropertyValue Copy(const INDI::Property& property)
{
    IndiPropertyValue value;
    value.name = property.getName();
    value.state = StateOf(property.getState());
    switch (property.getType()) {
    case INDI_SWITCH:
        for (const auto& s : *property.getSwitch())
            value.elements.push_back({s.getName(), s.getState() == ISS_ON, 0.0, 0.0, 0.0, {}});
        break;
    case INDI_NUMBER:
        for (const auto& n : *property.getNumber())
            value.elements.push_back({n.getName(), false, n.getValue(), n.getMin(), n.getMax(), {}});
        break;
    case INDI_TEXT:
        for (const auto& t : *property.getText())
            value.elements.push_back({t.getName(), false, 0.0, 0.0, 0.0, t.getText() ? t.getText() : ""});
        break;
    default:
        break;
    }
    return value;
}

}  // namespace

CIndiClient::CIndiClient(std::shared_ptr<CIndiEventQueue> events, std::string device, BlobHandler blobs)
    : m_events(std::move(events)), m_device(std::move(device)), m_blobs(std::move(blobs))
{
    // With no device name nothing is watched, and Ours accepts every device.
    if (!m_device.empty())
        watchDevice(m_device.c_str());
}

CIndiClient::~CIndiClient() = default;

bool CIndiClient::Ours(const INDI::Property& property) const
{
    // Properties without a device name are always dropped.
    const char* device = property.getDeviceName();
    return device && (m_device.empty() || m_device == device);
}

void CIndiClient::Push(IndiEvent::Kind kind, const INDI::Property& property)
{
    if (!Ours(property))
        return;
    IndiEvent event;
    event.kind = kind;
    event.device = property.getDeviceName();
    event.property = Copy(property);
    m_events->Push(std::move(event));
}

void CIndiClient::newProperty(INDI::Property property)
{
    Push(IndiEvent::Kind::PropertyDefined, property);
}

void CIndiClient::updateProperty(INDI::Property property)
{
    // BLOBs go to the handler rather than the queue. They are skipped with no handler, for another
    // device, or when empty or null.
    if (property.getType() == INDI_BLOB) {
        if (!m_blobs || !Ours(property))
            return;
        for (const auto& blob : *property.getBLOB()) {
            const int size = blob.getSize();
            if (size <= 0 || !blob.getBlob())
                continue;
            // Passed as bytes plus format; a null format becomes "".
            m_blobs({static_cast<const std::uint8_t*>(blob.getBlob()), static_cast<std::size_t>(size)},
                    blob.getFormat() ? blob.getFormat() : "");
        }
        return;
    }
    Push(IndiEvent::Kind::PropertyUpdated, property);
}

void CIndiClient::removeProperty(INDI::Property property)
{
    Push(IndiEvent::Kind::PropertyRemoved, property);
}

void CIndiClient::newMessage(INDI::BaseDevice device, int messageId)
{
    const char* name = device.getDeviceName();
    if (!name || (!m_device.empty() && m_device != name))
        return;
    IndiEvent event;
    event.kind = IndiEvent::Kind::Message;
    event.device = name;
    // The message is taken from the device's queue at messageId.
    event.text = device.messageQueue(static_cast<std::size_t>(messageId));
    m_events->Push(std::move(event));
}

// Server loss is queued whatever the device.
void CIndiClient::serverDisconnected(int exitCode)
{
    IndiEvent event;
    event.kind = IndiEvent::Kind::ServerLost;
    event.exitCode = exitCode;
    m_events->Push(std::move(event));
}

bool CIndiClient::ConnectTo(const IndiTarget& target, std::chrono::milliseconds timeout)
{
    setServer(target.host.c_str(), static_cast<unsigned int>(target.port));
    // Splits the timeout for the library: 2500 ms becomes 2 s and 500000 µs.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(timeout - seconds);
    setConnectionTimeout(static_cast<uint32_t>(seconds.count()), static_cast<uint32_t>(micro.count()));
    const CSigpipeGuard guard;
    return connectServer();
}

void CIndiClient::Leave()
{
    const CSigpipeGuard guard;
    // Disconnects only when connected.
    if (isServerConnected())
        disconnectServer();
}

bool CIndiClient::ConnectDevice()
{
    // Sets CONNECT on and DISCONNECT off in one switch set.
    return Send(IndiSwitchSet{kConnection, {{"CONNECT", true}, {"DISCONNECT", false}}});
}

bool CIndiClient::Send(const IndiSwitchSet& switches)
{
    if (!isServerConnected())
        return false;
    const CSigpipeGuard guard;
    // Sized to the element count, then each element is named and set by index.
    INDI::PropertySwitch property(switches.elements.size());
    property.setDeviceName(m_device.c_str());
    property.setName(switches.property);
    for (std::size_t i = 0; i < switches.elements.size(); ++i) {
        property[i].setName(switches.elements[i].first);
        property[i].setState(switches.elements[i].second ? ISS_ON : ISS_OFF);
    }
    sendNewSwitch(property);
    // Reports whether the link survived the send, not whether the device accepted it.
    return isServerConnected();
}

bool CIndiClient::Send(const IndiNumberSet& numbers)
{
    if (!isServerConnected())
        return false;
    const CSigpipeGuard guard;
    INDI::PropertyNumber property(numbers.elements.size());
    property.setDeviceName(m_device.c_str());
    property.setName(numbers.property);
    for (std::size_t i = 0; i < numbers.elements.size(); ++i) {
        property[i].setName(numbers.elements[i].first);
        property[i].setValue(numbers.elements[i].second);
    }
    sendNewNumber(property);
    return isServerConnected();
}
