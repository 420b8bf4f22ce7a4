#include "controller.h"
#include "mainwindow.h"
#include "translations.h"
#include "workingfolder.h"
#include "workingfolderlock.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    // The resources live in the static shell library, which the linker would otherwise drop.
    Q_INIT_RESOURCE(images);
    Q_INIT_RESOURCE(licences);
    Q_INIT_RESOURCE(help);

    QApplication application(argc, argv);

    installTranslations(&application);

    QString refusal;
    if (!WorkingFolder::enter(&refusal)) {
        QMessageBox::critical(nullptr, QCoreApplication::translate("MainWindow", "Miralto", "Main window title"),
                              refusal);
        return 1;
    }

    // Taken before the restore.txt below is run: one found here may be that of
    // another Miralto still at work in this folder.
    WorkingFolderLock folderLock;
    if (!folderLock.take(&refusal)) {
        QMessageBox::critical(nullptr, QCoreApplication::translate("MainWindow", "Miralto", "Main window title"),
                              refusal);
        return 1;
    }

    // Controller and window live until the process ends; nothing is shut down in order.
    auto *controller = new Controller();
    auto *window = new MainWindow(controller);
    // Every window's icon: the main window's, the device windows' and the dialogs'.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Icons/Icon.ico")));
    window->show();
    // Once the window shows: a temporary address that an earlier run left on
    // the PC (it ended before its restore) is removed, and the user told;
    // only then does the capture side start, so that its messages come after.
    controller->restoreEarlierChange();
    controller->start(QThread::InheritPriority);
    return application.exec();
}
