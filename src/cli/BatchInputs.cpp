#include "cli/BatchInputs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <set>

#include "cli/Arguments.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"

namespace kadrio::cli {

namespace {

QString SafeFileName(QString name) {
  for (QChar& c : name)
    if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c)) c = QLatin1Char('_');
  return name;
}

}  // namespace

Shard ParseShard(const QString& text) {
  const Pair p = ParsePair(text.toStdString(), '/', 1, INT32_MAX, "--shard");
  if (p.first > p.second)
    throw UsageError("Bad value for --shard: \"" + text.toStdString() + "\"; give K/N with K from 1 to N");
  return Shard{p.first, p.second};
}

QStringList ReadListFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw FileError("Cannot read the list file \"" + path.toStdString() + "\". " + file.errorString().toStdString());
  QStringList names;
  while (!file.atEnd()) {
    QString line = QString::fromUtf8(file.readLine());
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    names << line;
  }
  return names;
}

std::vector<BatchInput> CollectInputs(const QStringList& names, const QString& skipFolder) {
  std::set<std::string> readable;
  for (const std::string& e : PictureRegistry::Instance().Extensions()) readable.insert(e);
  const QString skip = QFileInfo(skipFolder).absoluteFilePath();

  std::vector<BatchInput> inputs;
  const auto add = [&](const QString& path, const QString& folder) {
    inputs.push_back(BatchInput{path, folder, QFileInfo(path).completeBaseName()});
  };
  for (const QString& given : names) {
    // "./a.jpg" and "a.jpg" are one input.
    const QString name = QDir::cleanPath(given);
    const QFileInfo info(name);
    if (!info.isDir()) {
      add(name, QString());
      continue;
    }
    const QDir top(info.absoluteFilePath());
    QDirIterator it(name, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QFileInfo file = it.fileInfo();
      if (file.isDir()) continue;
      const QString absolute = file.absoluteFilePath();
      const QString relative = top.relativeFilePath(absolute);
      // Hidden files and anything in a hidden folder (our own temporary files among them).
      if (relative.startsWith(QLatin1Char('.')) || relative.contains(QStringLiteral("/."))) continue;
      if (!readable.count(ExtensionOf(path))) continue;
      if (absolute.startsWith(skip + QLatin1Char('/'))) continue;
      const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
      add(path, slash < 0 ? QString() : relative.left(slash));
    }
  }
  std::sort(inputs.begin(), inputs.end(), [](const BatchInput& a, const BatchInput& b) { return a.path < b.path; });
  inputs.erase(std::unique(inputs.begin(), inputs.end(),
                           [](const BatchInput& a, const BatchInput& b) { return a.path == b.path; }),
               inputs.end());
  return inputs;
}

std::vector<BatchInput> TakeShard(const std::vector<BatchInput>& inputs, const Shard& shard) {
  std::vector<BatchInput> taken;
  for (size_t i = size_t(shard.k - 1); i < inputs.size(); i += size_t(shard.n)) taken.push_back(inputs[i]);
  return taken;
}

QString OutputPathOf(const QString& outDir, const BatchInput& input, const QString& templateName, bool sheet) {
  QString name = SafeFileName(input.baseName) + QLatin1Char('_') + SafeFileName(templateName);
  if (sheet) name += QStringLiteral("_sheet");
  name += QStringLiteral(".jpg");
  QDir dir(outDir);
  return QDir::cleanPath(dir.filePath(input.folder.isEmpty() ? name : input.folder + QLatin1Char('/') + name));
}

}  // namespace kadrio::cli
