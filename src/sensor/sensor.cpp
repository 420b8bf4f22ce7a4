#include "sensor.h"
#include "ui_sensor.h"

#include <QApplication>
#include <QDebug>
#include <QRegularExpression>

namespace {

// The device keeps IP address, mask and gateway in six holding registers.
constexpr quint16 parameterBlockAddress = 0xFA10;
constexpr quint16 parameterBlockRegisters = 6;
constexpr int parameterBlockBytes = 2 * parameterBlockRegisters;
constexpr int addressBytes = 4;

constexpr quint8 modbusProtocolId = 0;
constexpr quint8 modbusUnitId = 255;
constexpr int writeConnectWaitMs = 5000;
constexpr int writeConnectAttempts = 5;

const QString factoryIp = QStringLiteral("192.168.0.10");
const QString factoryMask = QStringLiteral("255.255.255.0");
const QString factoryGateway = QStringLiteral("192.168.0.2");

const QString logExtension = QStringLiteral(".log");
const QString backupExtension = QStringLiteral(".bak");

// A dotted IPv4 text. QHostAddress alone would also take IPv6 texts such as
// "::ffff:1.2.3.4", which have no place in the device's 4-byte registers.
bool parseDottedIpv4(const QString &text, QHostAddress *address)
{
    QHostAddress parsed;
    if (text.count(QLatin1Char('.')) != 3 || !parsed.setAddress(text) ||
        parsed.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    *address = parsed;
    return true;
}

// Acceptance rule of a parameter triple: IP address and mask are required,
// a missing or malformed gateway becomes 0.0.0.0.
bool parseTriple(const QString &ip, const QString &mask, const QString &gateway, QHostAddress *ipAddress,
                 QHostAddress *maskAddress, QHostAddress *gatewayAddress)
{
    QHostAddress parsedIp;
    QHostAddress parsedMask;
    if (!parseDottedIpv4(ip, &parsedIp) || !parseDottedIpv4(mask, &parsedMask))
        return false;
    QHostAddress parsedGateway;
    if (!parseDottedIpv4(gateway, &parsedGateway))
        parsedGateway = QHostAddress(QHostAddress::AnyIPv4);
    *ipAddress = parsedIp;
    *maskAddress = parsedMask;
    *gatewayAddress = parsedGateway;
    return true;
}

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

} // namespace

Sensor::Sensor(const QString &deviceMac, QObject *controller, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Sensor)
    , mac(deviceMac)
    , hasController(controller != nullptr)
{
    qDebug() << "[SENSOR] New sensor:" << mac;

    if (hasController) {
        connect(this, SIGNAL(sigSensorRequestNetworkChange(QString, QString)), controller,
                SLOT(sensorEventRequestNetworkChange(QString, QString)));
        connect(this, SIGNAL(sigSensorRequestNetworkRestore()), controller, SLOT(sensorEventRequestNetworkRestore()));
        connect(this, SIGNAL(sigSensorConfigChanged(QString)), controller, SLOT(sensorEventConfigChanged(QString)));
        connect(controller, SIGNAL(sigControllerNetworkReady(bool)), this, SLOT(controllerEventNetworkReady(bool)));
        connect(this, SIGNAL(sigMessageToUpperLayer(int, QString)), controller,
                SLOT(messageFromLowerLayer(int, QString)));
    }
    connect(&modbus, &Modbustcp::sigMessageToUpperLayer, this, &Sensor::messageFromLowerLayer, Qt::UniqueConnection);

    // A device window is a tool window: closing it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    ui->setupUi(this);
    setWindowTitle(tr("Configuration", "Device configuration window title"));
}

Sensor::~Sensor()
{
    close();
    delete ui;
}

bool Sensor::setIpParameters(const QString &ip, const QString &mask, const QString &gateway)
{
    if (!parseTriple(ip, mask, gateway, &currentIp, &currentMask, &currentGateway))
        return false;
    ui->lineEdit_ip->setText(currentIp.toString());
    ui->lineEdit_mask->setText(currentMask.toString());
    ui->lineEdit_gw->setText(currentGateway.toString());
    return true;
}

bool Sensor::setNewIpParameters(const QString &ip, const QString &mask, const QString &gateway)
{
    return parseTriple(ip, mask, gateway, &newIp, &newMask, &newGateway);
}

QString Sensor::getMac() const
{
    return mac;
}

QString Sensor::getIp() const
{
    return currentIp.toString();
}

bool Sensor::hasMac(const QString &otherMac) const
{
    return mac == otherMac;
}

bool Sensor::getConfigFromSensor(bool update)
{
    if (currentIp.isNull())
        return false;
    if (!modbus.open(currentIp.toString(), modbusProtocolId, modbusUnitId))
        return false;

    QByteArray reply;
    if (!modbus.readRegisters(parameterBlockAddress, parameterBlockRegisters, &reply)) {
        modbus.close();
        return false;
    }
    // A block shorter than its 12 bytes holds no complete triple.
    if (reply.size() - 1 < parameterBlockBytes) {
        qDebug() << "[SENSOR] Incomplete parameter block, bytes:" << qMax(0, reply.size() - 1);
        modbus.close();
        return false;
    }

    // Byte 0 is the byte count.
    const QHostAddress ip = decodeAddress(reply, 1);
    const QHostAddress mask = decodeAddress(reply, 1 + addressBytes);
    const QHostAddress gateway = decodeAddress(reply, 1 + 2 * addressBytes);
    if (update) {
        currentIp = ip;
        currentMask = mask;
        currentGateway = gateway;
    }
    ui->lineEdit_ip->setText(ip.toString());
    ui->lineEdit_mask->setText(mask.toString());
    ui->lineEdit_gw->setText(gateway.toString());

    qDebug() << "[SENSOR] Current IP address:" << currentIp.toString();
    qDebug() << "[SENSOR] Current Netmask:" << currentMask.toString();
    qDebug() << "[SENSOR] Current gateway:" << currentGateway.toString();
    modbus.close();
    return true;
}

bool Sensor::setConfigToSensor(const QString &ip, const QString &mask, const QString &gateway)
{
    bool connected = false;
    if (!currentIp.isNull()) {
        for (int attempt = 0; attempt < writeConnectAttempts && !connected; ++attempt)
            connected = modbus.open(currentIp.toString(), modbusProtocolId, modbusUnitId, writeConnectWaitMs);
    }
    if (!connected)
        return endReconfiguration(false);

    if (!setNewIpParameters(ip, mask, gateway)) {
        modbus.close();
        return endReconfiguration(false);
    }
    logCurrentConfig();

    QByteArray block;
    appendAddress(&block, newIp);
    appendAddress(&block, newMask);
    appendAddress(&block, newGateway);
    const bool written = modbus.writeRegisters(parameterBlockAddress, parameterBlockRegisters, block);
    modbus.close();
    if (written)
        logNewConfig();
    return endReconfiguration(written);
}

bool Sensor::endReconfiguration(bool success)
{
    QGuiApplication::restoreOverrideCursor();
    hide();
    if (success) {
        emit sigMessageToUpperLayer(2, tr("Reconfiguration succeded - New IP parameters active after reboot"));
        emit sigSensorConfigChanged(mac);
    } else {
        emit sigMessageToUpperLayer(0, tr("Reconfiguration failed"));
    }
    if (hasController && ui->checkBox_autoconfig->isChecked())
        emit sigSensorRequestNetworkRestore();
    return success;
}

QString Sensor::logFileName(const QString &extension) const
{
    // Only hexadecimal digits may reach the file name: a MAC text from a
    // hand-made file must not point outside the working folder.
    static const QRegularExpression macText(QStringLiteral("^[0-9A-Fa-f:]+$"));
    QString base = mac;
    base.remove(QLatin1Char(':'));
    if (base.isEmpty() || !macText.match(mac).hasMatch())
        return QString();
    return base + extension;
}

void Sensor::writeRecord(const QString &fileName, const QHostAddress &ip, const QHostAddress &mask,
                         const QHostAddress &gateway)
{
    if (!logger.openInWorkingFolder(fileName))
        return;
    logger.clear();
    const QLatin1Char space(' ');
    logger.writeLine(mac + space + ip.toString() + space + mask.toString() + space + gateway.toString() + space +
                     QLatin1String("\r\n"));
    logger.close();
}

void Sensor::logCurrentConfig()
{
    const QString fileName = logFileName(logExtension);
    if (!fileName.isEmpty())
        writeRecord(fileName, currentIp, currentMask, currentGateway);
}

void Sensor::logNewConfig()
{
    const QString fileName = logFileName(logExtension);
    if (fileName.isEmpty())
        return;
    if (Logger::exists(fileName)) {
        logger.openInWorkingFolder(fileName, QIODevice::ReadOnly);
        const bool backedUp = logger.rename(logFileName(backupExtension));
        logger.close();
        // Without a backup the present record is the only copy of the
        // parameters before the change: keep it rather than the new ones.
        if (!backedUp) {
            qDebug() << "[SENSOR] Backup failed, device log file kept:" << fileName;
            return;
        }
    }
    writeRecord(fileName, newIp, newMask, newGateway);
}

bool Sensor::readLoggedConfig(const QString &extension)
{
    const QString fileName = logFileName(extension);
    if (fileName.isEmpty() || !Logger::exists(fileName))
        return false;
    if (!logger.openInWorkingFolder(fileName, QIODevice::ReadOnly))
        return false;

    QString record;
    logger.readAll(&record);
    const QStringList parts = record.split(QLatin1Char(' '));
    const bool found = parts.size() > 3 && parts.at(0) == mac;
    if (found) {
        newIp.setAddress(parts.at(1));
        newMask.setAddress(parts.at(2));
        newGateway.setAddress(parts.at(3));
    }
    logger.close();
    return found;
}

void Sensor::messageFromLowerLayer(int level, const QString &error)
{
    emit sigMessageToUpperLayer(level, error);
}

void Sensor::controllerEventNetworkReady(bool success)
{
    if (!awaitingNetwork)
        return;
    awaitingNetwork = false;
    // setConfigToSensor restores the wait cursor at both of its endings.
    if (success && isVisible())
        setConfigToSensor(ui->lineEdit_ip->text(), ui->lineEdit_mask->text(), ui->lineEdit_gw->text());
    else
        QGuiApplication::restoreOverrideCursor();
}

void Sensor::on_pushButton_apply_clicked()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (hasController && ui->checkBox_autoconfig->isChecked()) {
        // The PC must reach the device where it is now, not where it will be.
        awaitingNetwork = true;
        emit sigSensorRequestNetworkChange(currentIp.toString(), currentMask.toString());
        return;
    }
    setConfigToSensor(ui->lineEdit_ip->text(), ui->lineEdit_mask->text(), ui->lineEdit_gw->text());
}

void Sensor::on_pushButton_Undo_clicked()
{
    if (!readLoggedConfig(logExtension))
        return;
    ui->lineEdit_ip->setText(newIp.toString());
    ui->lineEdit_mask->setText(newMask.toString());
    ui->lineEdit_gw->setText(newGateway.toString());
}

void Sensor::on_pushButton_Done_clicked()
{
    hide();
}

void Sensor::on_checkBox_clicked(bool checked)
{
    if (!checked)
        return;
    ui->lineEdit_ip->setText(factoryIp);
    ui->lineEdit_mask->setText(factoryMask);
    ui->lineEdit_gw->setText(factoryGateway);
}

void Sensor::on_lineEdit_ip_textEdited(const QString &)
{
    ui->checkBox->setChecked(false);
}

void Sensor::on_lineEdit_mask_textEdited(const QString &)
{
    ui->checkBox->setChecked(false);
}

void Sensor::on_lineEdit_gw_textEdited(const QString &)
{
    ui->checkBox->setChecked(false);
}
