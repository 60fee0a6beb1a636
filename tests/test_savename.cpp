// The names the Save dialog proposes for a single photo and for a sheet.
#include <gtest/gtest.h>

#include "output/SaveName.h"

using namespace kadrio;

// Runs one table through both proposals: the photo's folder and base name are kept, a non-empty
// template name is joined on with an underscore, and the extension becomes .jpg whatever it was.
TEST(ProposedSavePath, ASheetGetsItsOwnNameBesideThePhotos) {
  const struct {
    const char* photo;
    const char* templ;
    const char* single;
    const char* sheet;
  } cases[] = {
      {"/photos/anna.png", "UK", "/photos/anna_UK.jpg", "/photos/anna_UK_sheet.jpg"},
      {"/photos/anna.png", "", "/photos/anna.jpg", "/photos/anna_sheet.jpg"},
      {"/photos/a.b.jpg", "USA-DV", "/photos/a.b_USA-DV.jpg", "/photos/a.b_USA-DV_sheet.jpg"},
      {"", "UK", "UK.jpg", "UK_sheet.jpg"},
      {"", "", "photo.jpg", "photo_sheet.jpg"},
  };
  for (const auto& c : cases) {
    const QString photo = QString::fromLatin1(c.photo), templ = QString::fromLatin1(c.templ);
    // Only the last suffix is dropped, so a.b.jpg with USA-DV becomes a.b_USA-DV.jpg.
    EXPECT_EQ(ProposedSavePath(photo, templ), QString::fromLatin1(c.single)) << c.photo << " " << c.templ;
    EXPECT_EQ(ProposedSheetSavePath(photo, templ), QString::fromLatin1(c.sheet)) << c.photo << " " << c.templ;
  }
}
