/*
 * Stores and reads raw bytes on the application clipboard under a MIME type built from the format
 * name. A single function-local static instance serves the program. Each SetData call replaces the
 * whole clipboard content with that one format, so any earlier formats are dropped.
 */
#include "widgets/ui/QtClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {
QString MimeType(const std::string& Format) {
  return "application/x-qt-windows-mime;value=\"" + QString::fromLatin1(Format.c_str()) + "\"";
}
}  // namespace

TQtClipboard& TQtClipboard::Instance() {
  static TQtClipboard clipboard;
  return clipboard;
}

void TQtClipboard::SetData(const std::string& Format, std::vector<uint8_t> Data) {
  auto* mime = new QMimeData;
  mime->setData(MimeType(Format),
                QByteArray(reinterpret_cast<const char*>(Data.data()), static_cast<qsizetype>(Data.size())));
  // QClipboard takes ownership of the new QMimeData, so it is not deleted here.
  QApplication::clipboard()->setMimeData(mime);
}

bool TQtClipboard::HasFormat(const std::string& Format) const {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  return mime && mime->hasFormat(MimeType(Format));
}

bool TQtClipboard::GetData(const std::string& Format, std::vector<uint8_t>& Data) const {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  // When the clipboard is empty or lacks the format, the result is false and Data is left
  // untouched.
  if (!mime || !mime->hasFormat(MimeType(Format))) return false;
  const QByteArray bytes = mime->data(MimeType(Format));
  Data.assign(bytes.begin(), bytes.end());
  return true;
}
