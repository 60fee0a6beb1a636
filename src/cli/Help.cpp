/*
 * Builds the two texts the program prints about itself, the full help and the short usage. The
 * full help consists of two fixed texts with marks in them, which HelpText fills with the default
 * JPEG quality, the Settings file in use and the batch command's own text. It therefore looks up
 * and may read the Settings file, while ShortUsage returns fixed text. The option names and ranges
 * are typed out here and parsed elsewhere, so a change in a parser has to be repeated in these
 * texts by hand.
 */
#include "cli/Help.h"

#include "cli/Batch.h"
#include "photo/TemplateSettings.h"
#include "platform/errors.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsPath.h"

namespace kadrio::cli {

namespace {

// A raw string, printed as it stands: its line breaks and indentation reach the terminal, and
// quotation marks need no backslash. It ends at the first closing parenthesis directly followed by
// a quotation mark, so that pair must not occur in the text. @QUALITY@ and @BATCH@ may each stand
// here once, as Replace fills the first occurrence. @BATCH@ has no blank line around it, so the
// text put there has to bring its own spacing and indentation. Ranges repeat those of the parsers,
// such as 1..100 for --quality in TakeJpegOption.
const char* const kCommands = R"(Usage: kadrio-cli COMMAND ARGUMENTS...

Commands:
  info FILE...
      Loads each picture as the program does and prints "FILE: WIDTHxHEIGHT FORMAT",
      or the reason it cannot be loaded. Exit status 1 when any file failed.

  convert IN OUT [STEP...] [--quality Q] [--max-kb N] [--template NAME] [--settings FILE]
      Loads IN, applies the steps in the order given and writes OUT by its extension:
      .jpg/.jpeg (with the print density: a photo FramWidth wide, a sheet of --tile COLS photos,
      a paper sheet the paper's width), .png or .bmp.
      Steps:
        --resample WxH[:FILTER]  resample to W x H pixels; FILTER is box, triangle, hermite,
                                 bell, bspline, lanczos3 (the default), mitchell or stretch
        --fit N                  resample so the longer side is N pixels (Lanczos3)
        --lighten, --darken      lighten or darken by 10 %
        --contrast-up, --contrast-down
                                 raise or lower the contrast by 10 %
        --sharpen                sharpen (strength 2)
        --tile COLSxROWS         a sheet of COLS x ROWS copies (on photo paper with --paper)
        --background COLOUR      set the person on COLOUR, as the photo command does
        --auto-light             auto light, as the photo command does
      Sheet options (with --tile; default: Paper_Size, Paper_Gap, Cut_Lines of the Settings file):
        --paper SIZE             lay the sheet on paper of SIZE: WxH in millimetres or one of
                                 4x6in, 5x7in, 10x15cm, 13x18cm, A6, A5, A4, Letter; "none" for none
        --gap MM                 millimetres between the photos on paper (0..20, default 2)
        --cut-lines, --no-cut-lines
                                 thin grey lines along the gaps and around the photos, or
                                 none whatever Cut_Lines says (a sheet without paper has none)
      JPEG options:
        --quality Q              JPEG quality 1..100 (default: JPEG_Quality of the Settings
                                 file in use, now @QUALITY@)
        --template NAME          the template whose Print Cols and Width give the density
                                 (default: the template the program last used)
        --settings FILE          the Settings file (default: kadrio.ini beside the program)
        --max-kb N               a JPEG of at most N kB (N x 1000 bytes): the highest quality
                                 up to Q whose file fits is chosen and printed; nothing is
                                 written when even quality 10 is too large (0: no limit, the
                                 default; PNG and BMP files are written whole)

  head PHOTO...
      Finds the heads in each photo and prints "PHOTO: crown X,Y chin Y" for each, in the
      photo's pixels, the largest (the marking the program suggests) first, and how many
      were found when more than one; or the reason there is none ("No face found: ...").
      Exit status 1 when any photo gave none.

  photo PHOTO OUT.jpg [--crown X,Y --chin Y] [--head MM] [--dpi N] [--sheet [SHEET OPTIONS]]
        [--background COLOUR|keep] [--auto-light]
        [--quality Q] [--max-kb N] [--template NAME] [--settings FILE]
      Makes the identity photo from the photo's own pixels. The crown point and the chin row
      are in the photo's pixels (without both, the head command's suggestion is used, and
      a photo where no face is found is an error; the frame is then laid for the check: the
      head size nearest the middle of Min Size..Max Size that the photo has room for, the eyes
      within the template's Eye_Line (else at 50-70 % of the height), centred on the eyes,
      and a photo with too little room is an error naming the edge); the span
      between them is the head size (--head MM, between
      the template's Min Size and Max Size; Min Size by default), and the frame of the
      template's Width x Height is laid around it as in the main window. The frame is cut
      from the photo (white where it leaves the photo), resampled to the template's size at
      N dots per inch (--dpi N, 0..2400; default: Capture_Dpi of the Settings file) or else
      to Image_Size when the Settings file sets one, tiled to Print Cols x Print Rows with
      --sheet (on photo paper as the sheet options of convert say), and saved as a JPEG that
      prints at its true size. When the photo holds fewer pixels across the frame than the
      resolution asks, a warning says by how much it was enlarged. Prints what it wrote:
      the file, its pixels and print density, the head's height in mm and the JPEG quality.
      A template with Pixels (WxH, WxH-WxH or >=WxH) sets the photo's pixel size before
      --dpi, Capture_Dpi and Image_Size; one with Max_KB keeps a single photo's file within
      that many kB as --max-kb does (--max-kb N overrides it; a sheet has no limit unless
      --max-kb is given). After writing, the photo check's summary line is printed
      ("Photo check: 2 warnings, 1 failure"; a sheet is not checked).
        --background COLOUR   set the person on a plain COLOUR over the whole frame: white,
                              off-white, light grey, light blue, cream or #RRGGBB; the frame
                              may then run past the photo's top and sides (that room is
                              painted too) but not past its bottom. "keep" (the default)
                              keeps the photo's background; with Replace_Background=1 in the
                              Settings file the default is the template's Background colour.
                              A template with Background_Edit=refused refuses it. An unknown
                              colour exits with status 2.
        --auto-light          bring the face's exposure into the check's range, stretch a
                              flat face and neutralise a colour cast, before the background

  check FILE --template NAME [--settings FILE] [--json]
      The photo check: finds the face in the photo and checks it against the template's
      rules (head height Min..Max, Eye_Line, Background, Glasses, Expression, Head_Cover, or
      ICAO's general rules where the template has none): faces, another_person, head_height,
      chin_visible, frame_inside, eye_line, centring, roll, yaw, pitch, eyes_open,
      mouth_closed, glasses, red_eye, hair_over_eyes, head_cover, eye_distance (120 px for a
      template with Pixels, else the print's density), background_plain, background_colour,
      background_shadow, face_light, exposure, dynamic_range, sharpness, colour_cast, and the
      file's pixels (Pixels), file_size (Max_KB, in kB of 1000 bytes) and density (prints at
      Width within 0.5 mm; from the JPEG's JFIF or EXIF header). Prints a table of pass /
      warn / fail / not checked with each check's name, the value, the requirement and
      advice; --json prints one object {"file", "template", "rules_source", "verdict",
      "checks": [{"id", "verdict", "value", "unit", "requirement", "advice"}]}. A photo whose
      head is far below the template's Min is said to look uncut. It says how the photo did
      against the rules checked, not
      whether an authority will accept it. Exit status 0 for pass or warn, 1 for a failure,
      2 for a file that cannot be read or a template that does not exist.
@BATCH@
  templates [--settings FILE]
      Lists the templates of the Settings file: name, photo size, head size range and
      Print Cols x Print Rows; "*" marks the template last used.

  --help      this text
  --version   the program's version
)";

// The line break right after the opening parenthesis is part of the text and gives the blank line
// between the commands and these notes, since kCommands ends with a single line break.
// $XDG_CONFIG_HOME and ~ are printed literally and not expanded; @INUSE@ is the one mark filled
// here, with the actual path or with the reason there is none.
const char* const kNotes = R"(
Exit status: 0 on success, 1 on any error. A JPEG whose print density cannot be written is
still saved; the reason is reported and the exit status is 0. A value of the Settings file
that cannot be used (not a whole number, or outside its range) reads as its default, and a
notice on stderr says so.

Settings file: kadrio.ini beside the programs when that folder can be written, otherwise
$XDG_CONFIG_HOME/kadrio/kadrio.ini (~/.config/kadrio/kadrio.ini); either is made on first
use from the installed copy in share/kadrio/. In use now: @INUSE@
)";

// Puts `value` in place of the first `mark`: "now @QUALITY@)" with the value "90" gives "now 90)".
// The text is taken by value, so a string constant can be passed in and the function edits its own
// copy. A text without the mark comes back unchanged and without any report, so a misspelt mark
// shows up as itself in the printed help.
std::string Replace(std::string text, const std::string& mark, const std::string& value) {
  const size_t at = text.find(mark);
  // Without this test a missing mark would pass npos to replace, which throws std::out_of_range.
  if (at != std::string::npos) text.replace(at, mark.size(), value);
  return text;
}

}  // namespace

// Works with or without a usable Settings file. When the location has no problem, the path and the
// quality both come from that file; otherwise the problem is printed where the path would stand,
// and the built-in quality is given. A problem with the location thus becomes part of the help
// instead of preventing it.
std::string HelpText(const QString& programDir) {
  const SettingsLocation where = photo::DefaultSettingsLocation(programDir);
  std::string inUse = where.path.toStdString();
  // A default-constructed DataSettings supplies the quality for the case where no file is read, so
  // the help has a number to print either way.
  int32_t quality = DataSettings{}.jpegQuality;
  // An empty problem text is the sign that the path can be used. With a file that sets the quality
  // to 85 the help says "now 85"; with a problem, the notes end in "In use now: " and the problem
  // as a sentence with its full stop.
  if (where.problem.isEmpty())
    quality = ReadDataSettings(TIniFile(where.path)).jpegQuality;
  else
    inUse = WithFullStop(where.problem.toStdString());
  // The inner call runs first, so @QUALITY@ is filled before the batch text is inserted; a
  // @QUALITY@ within the batch text would be printed as it is. The notes are filled separately and
  // then appended, so the path is not searched for the marks of the commands.
  return Replace(Replace(kCommands, "@QUALITY@", std::to_string(quality)), "@BATCH@", BatchHelpText()) +
         Replace(kNotes, "@INUSE@", inUse);
}

// Needs no program folder and reads no settings, so it can be printed whatever state the Settings
// file is in. The command names repeat those in kCommands and the batch text, so a new command has
// to be added here too.
std::string ShortUsage() {
  // The compiler joins these adjacent literals into one string without adding anything between
  // them, so each line carries its own line break.
  return "Usage: kadrio-cli COMMAND ARGUMENTS...\n"
         "Commands: info, convert, photo, head, check, batch, batch-report, templates.\n"
         "For example: kadrio-cli photo photo.jpg out.jpg --template ICAO\n"
         "Run \"kadrio-cli --help\" for every command and option.\n";
}

}  // namespace kadrio::cli
