#ifndef ITEMRECORDER_H
#define ITEMRECORDER_H

#include "controller.h"

#include <QList>
#include <QObject>
#include <QPair>

// Keeps every item the Controller sends to the main window, in order.
class ItemRecorder : public QObject
{
    Q_OBJECT

public:
    using Item = QPair<Controller::itemId, QString>;

    explicit ItemRecorder(Controller *controller)
    {
        connect(controller, &Controller::sigControllerNewItem, this, &ItemRecorder::record);
    }

    QList<Item> items;

    // Whether some item names the device with that MAC text.
    bool lists(const QString &mac) const
    {
        for (const Item &item : items) {
            if (item.second.contains(QLatin1String(" - MAC ") + mac + QLatin1String(" - ")))
                return true;
        }
        return false;
    }

public slots:
    void record(Controller::itemId item, const QString &name) { items.append(Item(item, name)); }
};

#endif // ITEMRECORDER_H
