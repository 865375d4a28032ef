// Copyright (c) The Pennyloom authors. All rights reserved.

#include "downloads/download_name.h"

#include <QList>

#include <algorithm>

#include "core/shown_text.h"

namespace cefqt {

namespace {

constexpr char kFallbackName[] = "download";
// The longest file name most Linux file systems take, in bytes.
constexpr qsizetype kMaxFileNameBytes = 255;
// The web engine writes a download under its name with this suffix until
// the transfer is complete: the name leaves room for it.
constexpr char kInProgressSuffix[] = ".download";
constexpr qsizetype kMaxNameBytes =
    kMaxFileNameBytes - (sizeof(kInProgressSuffix) - 1);
// An extension longer than this is not kept whole when the name is cut.
constexpr qsizetype kMaxKeptExtension = 16;

// Both separators count: a name made on another system may use either.
QString LastPathComponent(const QString& name) {
  const qsizetype slash =
      std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  return slash < 0 ? name : name.mid(slash + 1);
}

QString WithoutUnsafeCharacters(const QString& name) {
  QString kept = WithoutControls(name);
  kept.remove(QChar(0xFFFD));
  return kept;
}

QString TrimDotsAndSpaces(const QString& name) {
  qsizetype begin = 0;
  qsizetype end = name.size();
  auto trimmed = [](QChar c) { return c == u'.' || c.isSpace(); };
  while (begin < end && trimmed(name[begin]))
    ++begin;
  while (end > begin && trimmed(name[end - 1]))
    --end;
  return name.mid(begin, end - begin);
}

// Cuts |text| to at most |max_bytes| of UTF-8 without splitting a character.
QString CutToBytes(const QString& text, qsizetype max_bytes) {
  QString cut;
  qsizetype bytes = 0;
  for (char32_t c : text.toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    bytes += one.toUtf8().size();
    if (bytes > max_bytes)
      break;
    cut.append(one);
  }
  return cut;
}

QString CutToMaxLength(const QString& name) {
  if (name.toUtf8().size() <= kMaxNameBytes)
    return name;
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString extension = dot > 0 && name.size() - dot <= kMaxKeptExtension
                                ? name.mid(dot)
                                : QString();
  const QString stem = extension.isEmpty() ? name : name.left(dot);
  return TrimDotsAndSpaces(
             CutToBytes(stem, kMaxNameBytes - extension.toUtf8().size())) +
         extension;
}

}  // namespace

QString SafeDownloadFileName(const QString& proposed) {
  // Characters go first, so a control character can't hide a separator's
  // meaning or a leading dot.
  const QString name = CutToMaxLength(
      TrimDotsAndSpaces(LastPathComponent(WithoutUnsafeCharacters(proposed))));
  return name.isEmpty() ? QString::fromLatin1(kFallbackName) : name;
}

}  // namespace cefqt
