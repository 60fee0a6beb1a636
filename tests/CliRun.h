#pragma once
// Runs a program (kadrio-cli) to its end and collects its exit status and output.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kadrio::test {

struct ProgramResult {
  int code = -1;  // -1 when it crashed or did not finish
  QString out;
  QString err;
};

inline ProgramResult RunProgram(const QString& program, const QStringList& args, const QString& workingDir) {
  QProcess p;
  p.setWorkingDirectory(workingDir);
  p.start(program, args);
  ProgramResult r;
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << program.toStdString() << " did not finish";
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

}  // namespace kadrio::test
