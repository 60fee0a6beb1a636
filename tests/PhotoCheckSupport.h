#pragma once
// The committed portraits the photo-check tests work on, and a check's row by its id.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <string>

#include "vision/PhotoCheck.h"

namespace kadrio::test {

inline QImage Portrait(const char* name) {
  QImage img(QString::fromUtf8(KADRIO_TEST_DATA) + "/faces/" + name);
  EXPECT_FALSE(img.isNull()) << name;
  return img.convertToFormat(QImage::Format_RGB32);
}

inline const vision::CheckResult& Find(const vision::PhotoReport& r, const std::string& id) {
  for (const vision::CheckResult& c : r.checks)
    if (c.id == id) return c;
  static const vision::CheckResult none;
  ADD_FAILURE() << "no check " << id;
  return none;
}

}  // namespace kadrio::test
