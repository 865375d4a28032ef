// One running instance per profile.

#include "qt/core/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "qt/core/command_line_impl.h"

namespace cefqt {
namespace {

// A launch message is one line of JSON: {"argv": [...], "cwd": "..."}.
constexpr qint64 kMaxMessageBytes = 1 << 20;
constexpr int kConnectTimeoutMs = 1000;
constexpr int kAnswerTimeoutMs = 5000;
constexpr char kAck = 'A';
// Launches come one at a time and say what they want at once: any more
// open connections, or one that says nothing for this long, can only be
// someone holding the socket busy.
constexpr int kMaxOpenConnections = 8;
constexpr int kIdleTimeoutMs = 3000;

// The uid of the process on the other end of a local socket, or -1.
long PeerUid(qintptr descriptor) {
  struct ucred credentials = {};
  socklen_t length = sizeof(credentials);
  if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED,
                 &credentials, &length) != 0) {
    return -1;
  }
  return static_cast<long>(credentials.uid);
}

bool PeerIsThisUser(const QLocalSocket& socket) {
  return PeerUid(socket.socketDescriptor()) == static_cast<long>(geteuid());
}

// Whether |path| is a real folder (not a link) of this user that nobody else
// may enter; a folder of ours that is too open is closed first.
bool IsPrivateFolder(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != geteuid()) {
    return false;
  }
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 &&
      chmod(path.c_str(), S_IRWXU) != 0) {
    return false;
  }
  return true;
}

// |path| as a private folder, made when missing; false when it is someone
// else's or can't be made.
bool EnsurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST)
    return false;
  return IsPrivateFolder(path);
}

// Whether a socket named |name| in |folder| fits a socket address: a longer
// path can't be listened on (a deep HOME would turn second launches off).
bool FitsSocketAddress(const std::string& folder, const QString& name) {
  return folder.size() + 1 + static_cast<size_t>(name.size()) <
         sizeof(sockaddr_un::sun_path);
}

// A folder only this user can enter, so nobody else can take the socket's
// name first, and short enough for |name|: the runtime folder when it is
// such a folder, else one under the user's cache folder, else (without HOME,
// or when those paths are too long) one under the temporary folder, named
// for the user. Empty when there is none.
QString SocketFolder(const QString& name) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) {
    struct stat info;
    const std::string path = runtime.toStdString();
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0 &&
        FitsSocketAddress(path, name))
      return QString::fromLocal8Bit(runtime);
  }
  std::string cache = qgetenv("XDG_CACHE_HOME").toStdString();
  const std::string home = qgetenv("HOME").toStdString();
  if (cache.empty() && !home.empty())
    cache = home + "/.cache";
  std::string folder;
  if (!cache.empty()) {
    folder = cache + "/cefqt-instances";
    if (FitsSocketAddress(folder, name) &&
        (mkdir(cache.c_str(), S_IRWXU) == 0 || errno == EEXIST) &&
        EnsurePrivateFolder(folder)) {
      return QString::fromStdString(folder);
    }
  }
  folder = QDir::tempPath().toStdString() + "/cefqt-instances-" +
           std::to_string(geteuid());
  if (FitsSocketAddress(folder, name) && EnsurePrivateFolder(folder))
    return QString::fromStdString(folder);
  LOG(WARNING) << "No private folder for the instance socket; second "
                  "launches open their own instance";
  return QString();
}

// Removes the sockets in |folder| of instances that are gone: nothing
// accepts a connection on them any more.
void RemoveDeadSockets(const QString& folder, const QString& own_name) {
  const QStringList names = QDir(folder).entryList(
      {QStringLiteral("cefqt-*")}, QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    const std::string path = QDir(folder).filePath(name).toStdString();
    struct stat info;
    if (name == own_name || lstat(path.c_str(), &info) != 0 ||
        !S_ISSOCK(info.st_mode) || path.size() >= sizeof(sockaddr_un::sun_path))
      continue;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) !=
            0 &&
        errno == ECONNREFUSED) {
      unlink(path.c_str());
    }
    close(fd);
  }
}

void HandleLaunch(CefRefPtr<CefApp> app,
                  std::vector<std::string> argv,
                  std::string cwd) {
  CefRefPtr<CefBrowserProcessHandler> handler =
      app ? app->GetBrowserProcessHandler() : nullptr;
  CefRefPtr<CommandLineImpl> command_line = new CommandLineImpl();
  std::vector<const char*> raw;
  for (const std::string& arg : argv)
    raw.push_back(arg.c_str());
  command_line->InitFromArgv(static_cast<int>(raw.size()), raw.data());
  if (!handler ||
      !handler->OnAlreadyRunningAppRelaunch(command_line.get(), cwd)) {
    LOG(INFO) << "A second launch was not handled by the application.";
  }
}

}  // namespace

std::string SingleInstanceSocketName(const std::string& key) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QCoreApplication::applicationFilePath().toUtf8());
  hash.addData(QByteArray(1, '\n'));
  hash.addData(QByteArray::fromStdString(key));
  const QString name = QStringLiteral("cefqt-") +
                       QString::fromLatin1(hash.result().toHex().left(24));
  const QString folder = SocketFolder(name);
  if (folder.isEmpty())
    return std::string();
  return QDir(folder).filePath(name).toStdString();
}

std::string EncodeLaunchMessage(const std::vector<std::string>& argv,
                                const std::string& cwd) {
  QJsonArray args;
  for (const std::string& arg : argv)
    args.append(QString::fromStdString(arg));
  QJsonObject message;
  message.insert(QStringLiteral("argv"), args);
  message.insert(QStringLiteral("cwd"), QString::fromStdString(cwd));
  return QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString() +
         "\n";
}

bool DecodeLaunchMessage(const std::string& message,
                         std::vector<std::string>* argv,
                         std::string* cwd) {
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(message), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    return false;
  const QJsonObject object = document.object();
  const QJsonValue args = object.value(QStringLiteral("argv"));
  const QJsonValue folder = object.value(QStringLiteral("cwd"));
  if (!args.isArray() || !folder.isString())
    return false;
  argv->clear();
  for (const QJsonValue& arg : args.toArray()) {
    if (!arg.isString())
      return false;
    argv->push_back(arg.toString().toStdString());
  }
  if (argv->empty())
    return false;
  *cwd = folder.toString().toStdString();
  return true;
}

bool NotifyRunningInstance(const std::string& name,
                           const std::vector<std::string>& argv,
                           const std::string& cwd) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(name));
  if (!socket.waitForConnected(kConnectTimeoutMs))
    return false;
  if (!PeerIsThisUser(socket)) {
    LOG(WARNING) << "Another user owns the instance socket " << name
                 << "; not handing it this launch.";
    return false;
  }
  const std::string message = EncodeLaunchMessage(argv, cwd);
  socket.write(message.data(), static_cast<qint64>(message.size()));
  if (!socket.waitForBytesWritten(kAnswerTimeoutMs)) {
    LOG(WARNING) << "Could not hand this launch to the running instance.";
    return true;
  }
  if (!socket.waitForReadyRead(kAnswerTimeoutMs) ||
      socket.read(1) != QByteArray(1, kAck)) {
    LOG(WARNING) << "The running instance did not confirm this launch.";
  }
  return true;
}

SingleInstanceServer::SingleInstanceServer(CefRefPtr<CefApp> app,
                                           const std::string& name)
    : app_(app), server_(std::make_unique<QLocalServer>()) {
  if (name.empty())
    return;
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString server_name = QString::fromStdString(name);
  const QFileInfo socket_info(server_name);
  RemoveDeadSockets(socket_info.absolutePath(), socket_info.fileName());
  if (!server_->listen(server_name)) {
    // A socket left by an instance that ended without cleaning up.
    QLocalServer::removeServer(server_name);
    if (!server_->listen(server_name)) {
      LOG(WARNING) << "Cannot listen for second launches on " << name << ": "
                   << server_->errorString().toStdString();
      return;
    }
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection,
                   [this] { OnNewConnection(); });
}

SingleInstanceServer::~SingleInstanceServer() {
  if (server_)
    server_->close();
}

bool SingleInstanceServer::listening() const {
  return server_ && server_->isListening();
}

void SingleInstanceServer::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket,
                     &QObject::deleteLater);
    if (open_connections_ >= kMaxOpenConnections) {
      LOG(WARNING) << "Refused a launch connection: too many are open.";
      socket->abort();
      socket->deleteLater();
      continue;
    }
    if (!PeerIsThisUser(*socket)) {
      LOG(WARNING) << "Refused a launch message from another user.";
      socket->disconnectFromServer();
      continue;
    }
    ++open_connections_;
    QObject::connect(socket, &QObject::destroyed, server_.get(),
                     [this] { --open_connections_; });
    QPointer<QLocalSocket> guarded(socket);
    QTimer::singleShot(kIdleTimeoutMs, socket, [guarded] {
      if (QLocalSocket* idle = guarded.data()) {
        LOG(WARNING) << "Dropped a launch connection that sent nothing.";
        idle->abort();
        idle->deleteLater();
      }
    });
    CefRefPtr<CefApp> app = app_;
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [guarded, app] {
      QLocalSocket* s = guarded.data();
      if (!s)
        return;
      if (!s->canReadLine()) {
        if (s->bytesAvailable() > kMaxMessageBytes) {
          LOG(WARNING) << "Refused an oversized launch message.";
          s->disconnectFromServer();
        }
        return;
      }
      const std::string message = s->readLine(kMaxMessageBytes).toStdString();
      std::vector<std::string> argv;
      std::string cwd;
      if (!DecodeLaunchMessage(message, &argv, &cwd)) {
        LOG(WARNING) << "Refused a malformed launch message.";
        s->disconnectFromServer();
        return;
      }
      s->write(QByteArray(1, kAck));
      s->flush();
      s->disconnectFromServer();
      CefPostTask(TID_UI, base::BindOnce(&HandleLaunch, app, std::move(argv),
                                         std::move(cwd)));
    });
  }
}

}  // namespace cefqt
