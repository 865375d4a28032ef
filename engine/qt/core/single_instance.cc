// One running instance per profile.

#include "qt/core/single_instance.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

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

// A folder only this user can use: the runtime folder when there is one.
QString SocketFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(QString::fromLocal8Bit(runtime)).isDir())
    return QString::fromLocal8Bit(runtime);
  return QDir::tempPath();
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
  return QDir(SocketFolder()).filePath(name).toStdString();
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
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString server_name = QString::fromStdString(name);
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
    if (!PeerIsThisUser(*socket)) {
      LOG(WARNING) << "Refused a launch message from another user.";
      socket->disconnectFromServer();
      continue;
    }
    QPointer<QLocalSocket> guarded(socket);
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
