// Copyright (c) The Pennyloom authors. All rights reserved.

#include "downloads/download_move.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace cefqt {

namespace {

constexpr qint64 kCopyChunkBytes = 1 << 20;
constexpr int kMaxNumberedNames = 999;

QString SystemError(int error) {
  return QString::fromLocal8Bit(strerror(error));
}

// Copies |from| into a new file beside |to| and renames that over |to|: a
// file already at |to| is replaced only by the whole new one.
bool CopyThenReplace(const QString& from, const QString& to, QString* reason) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) {
    *reason = in.errorString();
    return false;
  }
  QTemporaryFile part(QFileInfo(to).absolutePath() +
                      QStringLiteral("/.pennyloom-part-XXXXXX"));
  if (!part.open()) {
    *reason = part.errorString();
    return false;
  }
  QByteArray chunk;
  while (!(chunk = in.read(kCopyChunkBytes)).isEmpty()) {
    if (part.write(chunk) != chunk.size()) {
      *reason = part.errorString();
      return false;
    }
  }
  if (in.error() != QFileDevice::NoError) {
    *reason = in.errorString();
    return false;
  }
  if (!part.flush() || fsync(part.handle()) != 0) {
    *reason = part.errorString();
    return false;
  }
  part.setPermissions(in.permissions());
  if (::rename(QFile::encodeName(part.fileName()).constData(),
               QFile::encodeName(to).constData()) != 0) {
    *reason = SystemError(errno);
    return false;
  }
  part.setAutoRemove(false);
  in.remove();
  return true;
}

bool MoveReplacing(const QString& from, const QString& to, QString* reason) {
  if (::rename(QFile::encodeName(from).constData(),
               QFile::encodeName(to).constData()) == 0) {
    return true;
  }
  if (errno != EXDEV) {
    *reason = SystemError(errno);
    return false;
  }
  // Another file system: the staging folder is in the temporary folder.
  return CopyThenReplace(from, to, reason);
}

// Moves |from| into |folder| under |name| or a numbered form of it, never
// over a file there; the new path, empty when it could not.
QString MoveBeside(const QString& from,
                   const QString& folder,
                   const QString& name) {
  if (folder.isEmpty())
    return QString();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const QString target = UnusedPathIn(folder, name);
    if (target.isEmpty())
      return QString();
    // QFile::rename never replaces a file: one that appeared meanwhile
    // makes it fail, and the next free name is tried.
    if (QFile::rename(from, target))
      return target;
    if (!QFileInfo::exists(target))
      return QString();
  }
  return QString();
}

// Moves |from| into a folder of its own in |parent| that nothing removes.
QString MoveToKeptFolder(const QString& from, const QString& parent) {
  QTemporaryDir kept(parent + QStringLiteral("/pennyloom-kept-XXXXXX"));
  if (!kept.isValid())
    return QString();
  const QString target = kept.filePath(QFileInfo(from).fileName());
  if (!QFile::rename(from, target))
    return QString();
  kept.setAutoRemove(false);
  return target;
}

}  // namespace

QString UnusedPathIn(const QString& folder, const QString& name) {
  const QDir dir(folder);
  if (!QFileInfo::exists(dir.filePath(name)))
    return dir.filePath(name);
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString stem = dot > 0 ? name.left(dot) : name;
  const QString extension = dot > 0 ? name.mid(dot) : QString();
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    const QString candidate = dir.filePath(
        stem + QStringLiteral(" (") + QString::number(n) + u')' + extension);
    if (!QFileInfo::exists(candidate))
      return candidate;
  }
  return QString();
}

DownloadMove MoveFinishedDownload(const QString& staged,
                                  const QString& chosen,
                                  const QString& fallback_folder,
                                  const QString& keep_parent) {
  DownloadMove move;
  if (MoveReplacing(staged, chosen, &move.reason)) {
    move.path = chosen;
    move.at_chosen = true;
    return move;
  }
  move.path = MoveBeside(staged, fallback_folder, QFileInfo(chosen).fileName());
  if (move.path.isEmpty())
    move.path = MoveToKeptFolder(staged, keep_parent);
  if (move.path.isEmpty())
    move.path = staged;
  return move;
}

}  // namespace cefqt
