// Showing a file in the file manager, against a file manager of our own on a private bus.
#include "Platform.DesktopShellLinux.h"

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

namespace fs = std::filesystem;

// Exports ShowItems under the interface org.freedesktop.FileManager1. The slot runs on the
// manager's thread while the test reads the lists from its own, so Mutex guards both lists.
class TFakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        std::lock_guard lock(Mutex);
        Uris += uris;
        StartupIds << startupId;
    }

public:
    std::mutex Mutex;
    QStringList Uris;
    QStringList StartupIds;
};

// Each test starts a private session dbus-daemon that prints its address on stdout, plus a
// temporary folder holding a file whose name contains a space.
class DesktopShellDBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        Bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
        ASSERT_TRUE(Bus.waitForStarted(30000));
        // The loop waits until a whole line can be read, or until waiting for more output times
        // out.
        while (!Bus.canReadLine() && Bus.waitForReadyRead(30000)) {
        }
        Address = QString::fromUtf8(Bus.readLine()).trimmed();
        // An empty address means the daemon printed nothing within the wait.
        ASSERT_FALSE(Address.isEmpty());

        char pattern[] = "/tmp/snipcase-shell-XXXXXX";
        Folder = mkdtemp(pattern);
        File = Folder / "a pad.txt";
        std::ofstream(File) << "x";
    }

    void TearDown() override {
        // The connection is dropped before the thread stops and the object it served is deleted.
        if (Manager) {
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
            ManagerThread.quit();
            ManagerThread.wait();
            delete Manager;
        }
        if (Bus.state() != QProcess::NotRunning) {
            Bus.kill();
            Bus.waitForFinished(30000);
        }
        if (!Folder.empty())
            fs::remove_all(Folder);
    }

    // The fake answers on a thread of its own: the caller blocks while waiting for the reply.
    void StartFileManager() {
        Manager = new TFakeFileManager;
        ManagerThread.start();
        Manager->moveToThread(&ManagerThread);
        QDBusConnection connection =
            QDBusConnection::connectToBus(Address, QStringLiteral("fake-file-manager"));
        ASSERT_TRUE(connection.isConnected());
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                              Manager, QDBusConnection::ExportAllSlots));
        // The well-known name is registered last, so the service can be reached only once the
        // object exists at its path.
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }

    QProcess Bus;
    QString Address;
    QThread ManagerThread;
    TFakeFileManager* Manager = nullptr;
    fs::path Folder;
    fs::path File;
};

TEST_F(DesktopShellDBusTest, TheFileManagerIsAskedToShowTheFile) {
    StartFileManager();
    // Given the private address, the shell talks to this fake and not to the user's session bus.
    WrenPlatform::TLinuxDesktopShell shell(Address);
    EXPECT_TRUE(shell.ShowFileInFileManager(File.u16string()));
    std::lock_guard lock(Manager->Mutex);
    EXPECT_EQ(Manager->Uris,
              QStringList{QStringLiteral("file://") + QString::fromStdString(Folder.string()) +
                          QStringLiteral("/a%20pad.txt")});
    EXPECT_EQ(Manager->StartupIds, QStringList{QString()});
}

TEST_F(DesktopShellDBusTest, WithoutAFileManagerTheRequestFails) {
    WrenPlatform::TLinuxDesktopShell shell(Address);
    // A bus where no file manager is registered gives false, and so does a bus address that cannot
    // be reached.
    EXPECT_FALSE(shell.ShowFileInFileManager(File.u16string()));
    WrenPlatform::TLinuxDesktopShell nowhere(QStringLiteral("unix:path=/nonexistent/bus"));
    EXPECT_FALSE(nowhere.ShowFileInFileManager(File.u16string()));
}

} // namespace

#include "test_DesktopShellDBus.moc"
