#include "CSingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "RuntimeDir.h"
#include "TextConv.h"

namespace {

const QByteArray kActivateRequest = "activate\n";
const QByteArray kActivateAnswer = "ok\n";

// Room for "/vlt-single-" and the 24 hex digits of ServerName in a socket
// address; a longer folder would leave the title unguarded.
constexpr size_t kMaxFolderBytes = sizeof(sockaddr_un::sun_path) - (12 + 24);

std::string LockPath(const QString& serverName)
{
    return serverName.toStdString() + ".lock";
}

} // namespace

CSingleInstance::CSingleInstance(std::wstring title, QObject* parent)
    : QObject(parent), m_title(std::move(title))
{
}

CSingleInstance::~CSingleInstance()
{
    // The socket goes before the lock, so the next holder never finds ours.
    if (m_server)
        m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString CSingleInstance::RuntimeDir(std::string* error)
{
    return QString::fromStdString(vlt::RuntimeDir(kMaxFolderBytes, error));
}

QString CSingleInstance::ServerName(const std::wstring& title)
{
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(vlt::WideToUtf8(title)),
                                               QCryptographicHash::Sha256);
    // Short: a socket path has room for about a hundred bytes.
    const QString name = QStringLiteral("vlt-single-%1").arg(QString::fromLatin1(hash.toHex().left(24)));
    const QString dir = RuntimeDir();
    return dir.isEmpty() ? name : dir + QLatin1Char('/') + name;
}

bool CSingleInstance::IsLockHeld(const QString& serverName)
{
    const int fd = ::open(LockPath(serverName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool CSingleInstance::IsRunning(const std::wstring& title)
{
    return IsLockHeld(ServerName(title));
}

bool CSingleInstance::Claim()
{
    if (m_server)
        return true;
    m_error.clear();
    if (RuntimeDir(&m_error).isEmpty())
        return false;
    const QString name = ServerName(m_title);
    const std::string lockPath = LockPath(name);
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = "Cannot open '" + lockPath + "': " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            m_error = "Cannot lock '" + lockPath + "': " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // With the lock ours, a socket file left by a holder that crashed is stale.
    QLocalServer::removeServer(name);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        m_error = "Cannot listen on '" + name.toStdString() + "': " + server->errorString().toStdString();
        delete server;
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    return true;
}

bool CSingleInstance::IsClaimed() const
{
    return m_server != nullptr;
}

bool CSingleInstance::ClaimWhenFree(int retryMs)
{
    if (Claim())
        return true;
    if (!m_retry) {
        m_retry = new QTimer(this);
        connect(m_retry, &QTimer::timeout, this, [this] {
            if (Claim())
                m_retry->stop();
        });
    }
    m_retry->start(retryMs);
    return false;
}

void CSingleInstance::SetWindow(QWidget* window)
{
    m_window = window;
}

void CSingleInstance::BringToFront(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void CSingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            QByteArray line = socket->readLine(64);
            if (line != kActivateRequest) {
                socket->abort();
                return;
            }
            // Answer only once the window is up, so the asker sees it done.
            BringToFront(m_window);
            emit raiseRequested();
            socket->write(kActivateAnswer);
            socket->flush();
        });
    }
}

bool CSingleInstance::RaiseRunning(const std::wstring& title, int timeoutMs)
{
    const QString name = ServerName(title);
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
            break;
        // Nobody holds the title, or the holder did not come up in time.
        if (deadline.hasExpired() || !IsLockHeld(name))
            return false;
        QThread::msleep(20);
    }
    socket.write(kActivateRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine(64) == kActivateAnswer;
}
