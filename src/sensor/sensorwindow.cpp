/*
 * Lets a technician view and edit one device's IP address, mask and gateway, while the device
 * object holds the values and does the reading and writing. Values come in through fillFromSensor
 * or fillFields, both ending in fillAddressFields, and go out as plain text when Apply is clicked.
 * The edit state is kept in the widgets themselves: the fields' modified flags and the factory
 * checkbox. Hiding the window keeps the object, so it can be opened again.
 */
#include "sensorwindow.h"
#include "ui_sensor.h"

#include "sensor.h"

#include <QApplication>
#include <QMessageBox>

namespace {

const QString factoryIp = QStringLiteral("192.168.0.10");
const QString factoryMask = QStringLiteral("255.255.255.0");
const QString factoryGateway = QStringLiteral("192.168.0.2");

} // namespace

SensorWindow::SensorWindow(Sensor *sensor)
    : ui(new Ui::Sensor)
    , device(sensor)
{
    // A device window is a tool window: closing it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Also connects the on_object_signal slots by name, so renaming a widget or a slot cuts the
    // connection without a build error.
    ui->setupUi(this);
    setWindowTitle(tr("Configuration", "Device configuration window title") + QLatin1String(" - ") + device->getMac());
    const QString notRead = tr("not read");
    ui->lineEdit_mask->setPlaceholderText(notRead);
    ui->lineEdit_gw->setPlaceholderText(notRead);
    // This emits toggled when it ticks the box; the slot compares with the device's own setting
    // first, so nothing is written back.
    ui->checkBox_autoconfig->setChecked(device->configuresLocalAddressAutomatically());
    if (!device->currentParameters().ip.isNull())
        fillFromSensor();
}

SensorWindow::~SensorWindow()
{
    // The override cursor belongs to the whole application and would outlive the window.
    if (busy)
        QApplication::restoreOverrideCursor();
    delete ui;
}

SensorView *SensorWindow::create(Sensor *sensor)
{
    return new SensorWindow(sensor);
}

SensorWindow *SensorWindow::of(Sensor *sensor)
{
    // Null if the device's view is of another class.
    return dynamic_cast<SensorWindow *>(sensor->ensureWindow());
}

void SensorWindow::setVisible(bool visible)
{
    // show() and hide() both come through here, so the size is right before the first paint.
    if (visible)
        fitToContent();
    QWidget::setVisible(visible);
}

// A top-level window does not grow for word-wrapped notes by itself: it would
// squeeze the fields to make room for them.
void SensorWindow::fitToContent()
{
    // Grows but never shrinks: with a hint of 420, a width of 300 becomes 420 and one of 500
    // stays. The height is then worked out for that width, since wrapped text needs fewer lines in
    // a wider window.
    const int width = qMax(this->width(), sizeHint().width());
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    resize(size().expandedTo(QSize(width, height)));
}

// A window that is open already stays where the technician has put it.
void SensorWindow::showOver(const QWidget *window)
{
    if (!window)
        window = QApplication::activeWindow();
    if (!isVisible() && window) {
        // Its size once shown, so that its centre is the one placed.
        fitToContent();
        // With the other window's centre at (500, 400) and a size of 300 x 200 here,
        // rect().center() is (149, 99) and the window moves to (351, 301).
        move(window->frameGeometry().center() - rect().center());
    }
    show();
    raise();
}

void SensorWindow::showParameters()
{
    fillFromSensor();
}

// The fields show the current parameters; mask and gateway only when they were
// read from the device, so that nothing unread looks like the device's own.
// With planned parameters the fields show those instead, and the note names
// what the device holds.
void SensorWindow::fillFromSensor()
{
    const IpParameters current = device->currentParameters();
    const bool read = device->parametersRead();
    // An empty text lets the "not read" placeholder appear in the field.
    const QString readMask = read ? current.mask.toString() : QString();
    const QString readGateway = read ? current.gateway.toString() : QString();
    const Sensor::Planned &planned = device->plannedParameters();
    // The planned address alone decides; a plan without one is ignored.
    const bool hasPlan = !planned.ip.isEmpty();
    if (hasPlan)
        fillAddressFields(planned.ip, planned.mask, planned.gateway);
    else
        fillAddressFields(current.ip.toString(), readMask, readGateway);
    if (hasPlan) {
        const QString notRead = tr("not read");
        const QString holds =
                tr("The device holds %1, mask %2, gateway %3.")
                        .arg(current.ip.toString(), read ? readMask : notRead, read ? readGateway : notRead);
        ui->label_plan->setText((planned.name.isEmpty()
                                         ? tr("The fields show the planned parameters.")
                                         : tr("The fields show the parameters planned for %1.").arg(planned.name)) +
                                QLatin1Char(' ') + holds);
    }
    ui->label_plan->setVisible(hasPlan);
    const QString problem = device->readProblemText();
    ui->label_readStatus->setText(problem.isEmpty() ? QString()
                                                    : tr("Subnet mask and gateway not read: %1").arg(problem));
    ui->label_readStatus->setVisible(!problem.isEmpty());
    // A hidden window is fitted by setVisible when it is next opened.
    if (isVisible())
        fitToContent();
}

void SensorWindow::fillFields(const IpParameters &parameters)
{
    fillAddressFields(parameters.ip.toString(), parameters.mask.toString(), parameters.gateway.toString());
}

void SensorWindow::fillAddressFields(const QString &ip, const QString &mask, const QString &gateway)
{
    // setText clears the modified flag and does not emit textEdited, so filled values do not count
    // as edits and leave the factory checkbox alone.
    ui->lineEdit_ip->setText(ip);
    ui->lineEdit_mask->setText(mask);
    ui->lineEdit_gw->setText(gateway);
}

void SensorWindow::showLocalAddressChoice(bool automatic)
{
    ui->checkBox_autoconfig->setChecked(automatic);
}

bool SensorWindow::hasUnappliedEdits() const
{
    // The checkbox is asked too, because factory values filled in by it leave the fields
    // unmodified.
    return isVisible() &&
            (ui->lineEdit_ip->isModified() || ui->lineEdit_mask->isModified() || ui->lineEdit_gw->isModified() ||
             ui->checkBox->isChecked());
}

bool SensorWindow::confirmUnreadParameters(const IpParameters &entered)
{
    QMessageBox question(QMessageBox::Question, windowTitle(),
                         tr("The device's subnet mask and gateway could not be read. Write subnet mask %1 and gateway "
                            "%2 to the device?")
                                 .arg(entered.mask.toString(), entered.gateway.toString()),
                         QMessageBox::Yes | QMessageBox::No, this);
    // Enter then declines; only a click on Yes lets the write go ahead.
    question.setDefaultButton(QMessageBox::No);
    question.exec();
    return question.clickedButton() == question.button(QMessageBox::Yes);
}

void SensorWindow::setBusy(bool nowBusy)
{
    // Override cursors stack, so a repeated call must not push a second one that a single restore
    // would leave behind.
    if (nowBusy == busy)
        return;
    busy = nowBusy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void SensorWindow::on_pushButton_apply_clicked()
{
    device->apply(ui->lineEdit_ip->text(), ui->lineEdit_mask->text(), ui->lineEdit_gw->text());
}

void SensorWindow::on_pushButton_Undo_clicked()
{
    // If the read fails, the fields keep what they hold.
    if (device->readLoggedConfig(DeviceRecord::logExtension))
        fillFields(device->nextParameters());
}

void SensorWindow::on_pushButton_Done_clicked()
{
    hide();
}

void SensorWindow::on_checkBox_clicked(bool checked)
{
    // Unticking leaves the factory values in the fields.
    if (!checked)
        return;
    fillAddressFields(factoryIp, factoryMask, factoryGateway);
}

void SensorWindow::on_checkBox_autoconfig_toggled(bool checked)
{
    if (device->configuresLocalAddressAutomatically() != checked)
        device->setConfiguresLocalAddressAutomatically(checked);
}

void SensorWindow::on_lineEdit_ip_textEdited(const QString &)
{
    // A value typed by hand is no longer the factory setting; the field's modified flag now marks
    // the edit.
    ui->checkBox->setChecked(false);
}

void SensorWindow::on_lineEdit_mask_textEdited(const QString &)
{
    ui->checkBox->setChecked(false);
}

void SensorWindow::on_lineEdit_gw_textEdited(const QString &)
{
    ui->checkBox->setChecked(false);
}
