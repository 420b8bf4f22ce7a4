#include "deviceaccess.h"

#include "modbustcp.h"
#include "netconfig.h"

#include <QDebug>

#include <atomic>
#include <memory>

// What one exchange with the device on a worker thread found out.
struct DeviceExchange
{
    DeviceAccess::Outcome outcome = DeviceAccess::Done;
    // The MAC text the PC's neighbour table holds for the device's address.
    QString neighbour;
    Modbustcp::Failure failure = Modbustcp::NoFailure;
    QString failureText;
    // A read's reply: the bytes after the function code.
    QByteArray reply;
};

namespace {

// The device keeps IP address, mask and gateway in six holding registers.
constexpr quint16 parameterBlockAddress = 0xFA10;
constexpr quint16 parameterBlockRegisters = 6;
constexpr int parameterBlockBytes = 2 * parameterBlockRegisters;
constexpr int addressBytes = 4;

// Kept on purpose: see docs/architecture.md.
constexpr quint8 modbusProtocolId = 0;
constexpr quint8 modbusUnitId = 255;
constexpr int writeConnectWaitMs = 5000;
constexpr int writeConnectAttempts = 5;

// How far a worker got, so that a cancel can tell whether the write was sent.
enum Stage { Contacting, Writing, CancelledBeforeWrite };

// Four bytes, most significant first: 192.168.0.10 is C0 A8 00 0A.
void appendAddress(QByteArray *block, const QHostAddress &address)
{
    const quint32 value = address.toIPv4Address();
    for (int shift = 8 * (addressBytes - 1); shift >= 0; shift -= 8)
        block->append(static_cast<char>((value >> shift) & 0xff));
}

QHostAddress decodeAddress(const QByteArray &block, int offset)
{
    quint32 value = 0;
    for (int i = 0; i < addressBytes; ++i)
        value = (value << 8) | static_cast<quint8>(block.at(offset + i));
    return QHostAddress(value);
}

QString pcNeighbourMac(const QString &interfaceName, const QString &address)
{
    NetConfig netConfig;
    return netConfig.neighbourMac(netConfig.getInterfaceIndex(interfaceName), address);
}

// So that the first connection attempt resolves the device's address afresh:
// an entry from an earlier exchange would vouch for a device that has gone.
void forgetNeighbour(const QString &interfaceName, const QString &address)
{
    NetConfig netConfig;
    const bool forgotten = netConfig.forgetNeighbour(netConfig.getInterfaceIndex(interfaceName), address);
    qDebug() << "[SENSOR] Neighbour entry of" << address << "dropped:" << forgotten;
}

void takeFailure(const Modbustcp &modbus, DeviceAccess::Outcome outcome, DeviceExchange *exchange)
{
    exchange->outcome = outcome;
    exchange->failure = modbus.lastFailure();
    exchange->failureText = modbus.lastFailureText();
}

// Runs on a worker thread and owns everything it uses: the Modbus client and
// its socket belong to this thread. Reads the parameter block when block is
// empty, else writes it. The device is only read or written once the PC's
// neighbour table confirms that its address belongs to the expected MAC.
void talkToDevice(const QString &address, const QString &mac, const QString &interfaceName,
                  const DeviceAccess::NeighbourLookup &lookup, const QByteArray &block,
                  const std::shared_ptr<std::atomic_int> &stage, DeviceExchange *exchange)
{
    Modbustcp modbus;
    const bool writing = !block.isEmpty();
    bool connected = false;
    // A write tries harder: the PC's temporary address may still be coming up,
    // or the device still booting. The first attempt is short: meanwhile the
    // PC resolves the address on the segment, and when the neighbour table then
    // holds no entry for it, nobody answers there and no attempt can succeed.
    // A refused connection was answered: the device is there.
    forgetNeighbour(interfaceName, address);
    for (int attempt = 0; attempt < (writing ? writeConnectAttempts : 1) && !connected; ++attempt) {
        if (stage->load() == CancelledBeforeWrite)
            return;
        connected = attempt == 0 ? modbus.open(address, modbusProtocolId, modbusUnitId)
                                 : modbus.open(address, modbusProtocolId, modbusUnitId, writeConnectWaitMs);
        if (!connected && !modbus.openRefused() && lookup(interfaceName, address).isEmpty()) {
            qDebug() << "[SENSOR] Nobody answers at" << address << "on" << interfaceName;
            takeFailure(modbus, DeviceAccess::NobodyAtAddress, exchange);
            return;
        }
    }
    if (!connected) {
        takeFailure(modbus, modbus.openRefused() ? DeviceAccess::ConnectionRefused : DeviceAccess::NoConnection,
                    exchange);
        return;
    }
    exchange->neighbour = lookup(interfaceName, address);
    qDebug() << "[SENSOR] Neighbour of" << address << ":" << exchange->neighbour;
    if (exchange->neighbour.compare(mac, Qt::CaseInsensitive) != 0) {
        exchange->outcome = exchange->neighbour.isEmpty() ? DeviceAccess::Unconfirmed : DeviceAccess::OtherDevice;
        modbus.close();
        return;
    }
    bool done = false;
    if (writing) {
        int expected = Contacting;
        if (!stage->compare_exchange_strong(expected, Writing)) {
            modbus.close();
            return;
        }
        done = modbus.writeRegisters(parameterBlockAddress, parameterBlockRegisters, block);
    } else {
        done = modbus.readRegisters(parameterBlockAddress, parameterBlockRegisters, &exchange->reply);
    }
    if (!done) {
        // Once the request is out, only the device's own refusal says that nothing was written.
        const Modbustcp::Failure failure = modbus.lastFailure();
        const bool unanswered = writing && failure != Modbustcp::NotConnected && failure != Modbustcp::ExceptionReply;
        takeFailure(modbus, unanswered ? DeviceAccess::Unanswered : DeviceAccess::ModbusFailed, exchange);
    }
    modbus.close();
}

} // namespace

DeviceAccess::DeviceAccess(const QString &deviceMac, QObject *parent)
    : QObject(parent)
    , mac(deviceMac)
    , neighbourLookup(pcNeighbourMac)
    , waitFor([](const QString &, const std::function<void()> &work) {
        work();
        return true;
    })
{ }

DeviceAccess::Result DeviceAccess::read(const QHostAddress &address, const QString &interfaceName)
{
    QByteArray reply;
    Result result =
            exchange(tr("Reading the parameters of %1 ...").arg(mac), address, interfaceName, QByteArray(), &reply);
    if (!result.done())
        return result;
    // Byte 0 is the byte count; a block shorter than its 12 bytes holds no complete triple.
    if (reply.size() - 1 < parameterBlockBytes) {
        result.outcome = UnusableReply;
        result.failure = tr("The device's reply holds %1 of the 12 parameter bytes.").arg(qMax(0, reply.size() - 1));
        return result;
    }
    IpParameters &values = result.parameters;
    values.ip = decodeAddress(reply, 1);
    values.mask = decodeAddress(reply, 1 + addressBytes);
    values.gateway = decodeAddress(reply, 1 + 2 * addressBytes);
    const QString unusable = values.check({}, IpParameters::Origin::Reported);
    if (!unusable.isEmpty()) {
        result.outcome = UnusableReply;
        result.failure =
                tr("The device reported parameters that cannot be right (%1 %2 %3): %4")
                        .arg(values.ip.toString(), values.mask.toString(), values.gateway.toString(), unusable);
    }
    return result;
}

DeviceAccess::Result DeviceAccess::write(const QHostAddress &address, const QString &interfaceName,
                                         const IpParameters &parameters)
{
    QByteArray block;
    appendAddress(&block, parameters.ip);
    appendAddress(&block, parameters.mask);
    appendAddress(&block, parameters.gateway);
    return exchange(tr("Writing the new parameters to %1 ...").arg(mac), address, interfaceName, block);
}

DeviceAccess::Result DeviceAccess::exchange(const QString &label, const QHostAddress &address,
                                            const QString &interfaceName, const QByteArray &block, QByteArray *reply)
{
    auto stage = std::make_shared<std::atomic_int>(Contacting);
    auto found = std::make_shared<DeviceExchange>();
    const QString addressText = address.toString();
    const bool finished = waitFor(
            label, [addressText, deviceMac = mac, interfaceName, lookup = neighbourLookup, block, stage, found] {
                talkToDevice(addressText, deviceMac, interfaceName, lookup, block, stage, found.get());
            });
    Result result;
    if (finished) {
        result.outcome = found->outcome;
        if (reply)
            *reply = found->reply;
    } else {
        // The worker ends by itself within its wait limits; it writes nothing
        // once it sees the cancel, unless the write was already on its way.
        int expected = Contacting;
        result.outcome =
                stage->compare_exchange_strong(expected, CancelledBeforeWrite) ? Cancelled : CancelledWhileWriting;
        found = std::make_shared<DeviceExchange>();
        found->outcome = result.outcome;
        qDebug() << "[SENSOR] Cancelled:" << label;
    }
    result.failure = failureText(*found, addressText, interfaceName);
    return result;
}

QList<QHostAddress> DeviceAccess::pcAddresses(const QString &interfaceName, const QHostAddress &borrowed)
{
    QList<QHostAddress> addresses;
    if (interfaceName.isEmpty())
        return addresses;
    NetConfig netConfig;
    const QList<QNetworkAddressEntry> entries = netConfig.ipv4Entries(netConfig.getInterfaceIndex(interfaceName));
    for (const QNetworkAddressEntry &entry : entries) {
        if (entry.ip() != borrowed)
            addresses << entry.ip();
    }
    return addresses;
}

QString DeviceAccess::refusalBeforeContact(const QHostAddress &address, const QString &interfaceName,
                                           const QString &sharedWith, bool onCommandLine, bool inSubnetOnly)
{
    // The command line has no CLEAR: each command starts with an empty list.
    if (!sharedWith.isEmpty() && onCommandLine)
        return tr("Another listed device (entry %1) announced the same address %2, so Miralto cannot tell which "
                  "device would answer: nothing was read or written. Power one device at a time and run the command "
                  "again, or give the other device another address first.")
                .arg(sharedWith, address.toString());
    if (!sharedWith.isEmpty())
        return tr("Another listed device (entry %1) announced the same address %2, so Miralto cannot tell which "
                  "device would answer: nothing was read or written. Power one device at a time (then CLEAR the list "
                  "and scan again), or give the other device another address first.")
                .arg(sharedWith, address.toString());
    if (inSubnetOnly && !interfaceName.isEmpty()) {
        NetConfig netConfig;
        const QList<QNetworkAddressEntry> entries = netConfig.ipv4Entries(netConfig.getInterfaceIndex(interfaceName));
        bool inSubnet = false;
        for (const QNetworkAddressEntry &entry : entries)
            inSubnet = inSubnet || address.isInSubnet(entry.ip(), entry.prefixLength());
        if (!inSubnet)
            return tr("The device at %1 is outside every subnet of the interface %2. Tick \"Configure local "
                      "address automatically\", or give the PC an address in the device's subnet first.")
                    .arg(address.toString(), interfaceName);
    }
    return QString();
}

QString DeviceAccess::cancelledText()
{
    return tr("Cancelled: nothing was written to the device.");
}

QString DeviceAccess::failureText(const DeviceExchange &exchange, const QString &address,
                                  const QString &interfaceName) const
{
    switch (exchange.outcome) {
    case DeviceAccess::Done:
    case DeviceAccess::UnusableReply:
        break;
    case DeviceAccess::NoConnection:
        return tr("No answer from the device at %1: check the cable and the device's address.").arg(address);
    case DeviceAccess::ConnectionRefused:
        return tr("The device at %1 answers on the network but refuses connections to its Modbus port %2: its Modbus "
                  "service is not running (restart the device), or it is no device that Miralto configures.")
                .arg(address)
                .arg(Modbustcp::port);
    case DeviceAccess::NobodyAtAddress:
        if (interfaceName.isEmpty())
            return tr("No device answers at %1 on this interface: check that the device is switched on and its "
                      "cable is plugged in.")
                    .arg(address);
        return tr("No device answers at %1 on the interface %2: check that the device is switched on and its "
                  "cable is plugged in.")
                .arg(address, interfaceName);
    case DeviceAccess::OtherDevice:
        return tr("The address %1 is answered by the device %2, not by the selected device %3: nothing was read "
                  "or written. Power one device at a time, or give the other device another address first.")
                .arg(address, exchange.neighbour, mac);
    case DeviceAccess::Unconfirmed:
        return tr("Miralto could not confirm that the address %1 belongs to the selected device %2 (the PC has no "
                  "neighbour entry for it): nothing was read or written. Connect the device to the PC's Ethernet "
                  "segment, not behind a router, and try again.")
                .arg(address, mac);
    case DeviceAccess::Cancelled:
        return cancelledText();
    case DeviceAccess::CancelledWhileWriting:
        return tr("Cancelled while the new parameters were being sent: the device may have taken them. Check it "
                  "after its next reboot.");
    case DeviceAccess::Unanswered:
        return tr("The device at %1 did not confirm the new parameters (%2): it may have taken them. Reboot it while "
                  "Miralto scans and check the address it announces.")
                .arg(address, exchange.failureText);
    case DeviceAccess::ModbusFailed:
        switch (exchange.failure) {
        case Modbustcp::ExceptionReply:
            return exchange.failureText;
        // A device that closes the connection mid-reply did answer: its reason is the Modbus client's.
        case Modbustcp::NoReply:
        case Modbustcp::NotConnected:
            return tr("No answer from the device at %1: check the cable and the device's address.").arg(address);
        default:
            return tr("The device at %1 did not answer properly: %2.").arg(address, exchange.failureText);
        }
    }
    return QString();
}
