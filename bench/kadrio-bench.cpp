// kadrio-bench OP IN OUT [ARGS...]: times one imaging operation of the program so that it can be
// set beside other programs doing the same work on the same files.
//
// IN is loaded once, untimed (through the picture registry, as the windows load files). OP then
// runs KBENCH_REPS times (environment, default 1), each time on a fresh copy of the input made
// before the clock starts, and one line "time_ms=<milliseconds>" is printed per repetition. OUT
// is written once at the end from the last result. KBENCH_THREADS=n (optional) runs the imaging
// routines on exactly n threads; unset, they use every core as the program does.
//
//   resize W H lanczos3   ResampleGraphic with filter 5       (IN: 24-bit BMP)
//   lighten 10            Lighten by the given percentage     (IN: 24-bit BMP)
//   sharpen 2             the five-point Sharpen of strength 2 (IN: 24-bit BMP)
//   jpeg-decode           decode IN's bytes, already in memory (IN: JPEG)
//   png-decode            decode IN's bytes, already in memory, to the working 24-bit picture (IN: PNG)
//   jpeg-encode 80        encode into memory at quality 80    (IN: 24-bit BMP, OUT: the JPEG)
//   jpeg-decode-library   the JPEG library alone decoding IN's bytes into blue-green-red-pad
//                         pixels, all rows at once, into a buffer kept between repetitions
//   jpeg-encode-library 80  the JPEG library alone encoding the same pixels as jpeg-encode
//                         at that quality into an output buffer kept between repetitions
// The two library operations are the floor for ours, timed the same way.
//   tile 4 2              a sheet of 4 x 2 copies             (IN: 24-bit BMP)
//   jpeg-fit 240          the highest quality up to 90 whose file is at most 240 KiB, by
//                         bisection (IN: 24-bit BMP, OUT: the JPEG); "encodes=N" on stderr
//
// Exit status: 0 done, 1 failure (message on stderr), 2 bad arguments, 3 unknown OP.
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "LibraryJpeg.h"
#include "cli/Output.h"
#include "imaging/Tiling.h"
#include "imaging/bitmapstuff.h"
#include "imaging/parallel.h"
#include "output/JpegFit.h"
#include "output/JpegOutput.h"
#include "output/OnlineLimits.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"

namespace {

using namespace kadrio;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitUnknownOp = 3;

struct BadArguments {
  std::string message;
};

void Usage() {
  std::fputs(
      "usage: kadrio-bench OP IN OUT [ARGS...]\n"
      "  resize W H lanczos3 | lighten PERCENT | sharpen ALPHA | jpeg-decode | png-decode | jpeg-encode QUALITY\n"
      "  tile COLS ROWS | jpeg-fit KIB\n"
      "  jpeg-decode-library | jpeg-encode-library QUALITY\n"
      "environment: KBENCH_REPS (repetitions, default 1), KBENCH_THREADS (imaging threads, default all cores)\n",
      stderr);
}

int ToInt(const char* text, int min, int max, const char* what) {
  int value = 0;
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  if (ec != std::errc() || ptr != end || *text == '\0' || value < min || value > max)
    throw BadArguments{std::string(what) + " must be a whole number from " + std::to_string(min) + " to " +
                       std::to_string(max) + ", not \"" + text + "\""};
  return value;
}

float ToFloat(const char* text, const char* what) {
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  if (end == text || *end != '\0') throw BadArguments{std::string(what) + " must be a number, not \"" + text + "\""};
  return value;
}

int EnvInt(const char* name, int def, int min, int max) {
  const char* v = std::getenv(name);
  if (!v || !*v) return def;
  return ToInt(v, min, max, name);
}

// The library's own decode (its default error handler ends the program with the message).
QImage LibraryDecode(const QByteArray& bytes) {
  static bench::LibraryDecodeBuffer buffer;
  const QSize size = bench::LibraryDecodeBgrx(bytes, buffer);
  return QImage(buffer.pixels.data(), size.width(), size.height(), qsizetype{4} * size.width(),
                QImage::Format_RGB32);
}

// The library's own encode of a 24-bit picture into an output buffer kept between calls (the
// library grows it if need be); the bytes stay there until the next call.
QByteArray LibraryEncode(const QImage& picture, int quality) {
  static bench::LibraryEncodeBuffer buffer;
  const unsigned long size = bench::LibraryEncodeBgr(picture, quality, buffer);
  return QByteArray::fromRawData(reinterpret_cast<const char*>(buffer.kept), static_cast<qsizetype>(size));
}

// One prepared operation: `run` works on the fresh copy and leaves its result in `picture`
// (or, for the encoder, in `bytes`).
struct Operation {
  bool decodesBytes = false;  // IN is read as bytes and decoded inside the clock
  std::function<void(QImage& picture, QByteArray& bytes)> run;
};

Operation Prepare(const std::string& op, const std::vector<const char*>& args) {
  auto need = [&](size_t n) {
    if (args.size() != n)
      throw BadArguments{op + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s") + ", not " +
                         std::to_string(args.size())};
  };
  Operation o;
  if (op == "resize") {
    need(3);
    const int w = ToInt(args[0], 1, 65535, "W");
    const int h = ToInt(args[1], 1, 65535, "H");
    if (std::string(args[2]) != "lanczos3") throw BadArguments{"resize knows the filter lanczos3 only"};
    CheckPictureSize(w, h, 3);
    o.run = [w, h](QImage& p, QByteArray&) { ResampleGraphic(&p, w, h, 5); };
  } else if (op == "lighten") {
    need(1);
    const int percent = ToInt(args[0], 0, 100, "PERCENT");
    o.run = [percent](QImage& p, QByteArray&) { Lighten(p, percent); };
  } else if (op == "sharpen") {
    need(1);
    const float alpha = ToFloat(args[0], "ALPHA");
    o.run = [alpha](QImage& p, QByteArray&) { Sharpen(p, alpha); };
  } else if (op == "jpeg-decode") {
    need(0);
    o.decodesBytes = true;
    o.run = [](QImage& p, QByteArray& bytes) { p = PictureRegistry::Instance().LoadFromBytes("jpg", bytes); };
  } else if (op == "png-decode") {
    need(0);
    o.decodesBytes = true;
    o.run = [](QImage& p, QByteArray& bytes) {
      p = PictureRegistry::Instance().LoadFromBytes("png", bytes);
      MakeWorking24(p);
    };
  } else if (op == "jpeg-encode") {
    need(1);
    const int quality = ToInt(args[0], 1, 100, "QUALITY");
    o.run = [quality](QImage& p, QByteArray& bytes) { EncodeJpeg(p, quality, bytes); };
  } else if (op == "jpeg-decode-library") {
    need(0);
    o.decodesBytes = true;
    o.run = [](QImage& p, QByteArray& bytes) { p = LibraryDecode(bytes); };
  } else if (op == "jpeg-encode-library") {
    need(1);
    const int quality = ToInt(args[0], 1, 100, "QUALITY");
    o.run = [quality](QImage& p, QByteArray& bytes) { bytes = LibraryEncode(p, quality); };
  } else if (op == "jpeg-fit") {
    need(1);
    const int kib = ToInt(args[0], 1, kMaxFileKb, "KIB");
    o.run = [kib](QImage& p, QByteArray& bytes) {
      const FittedJpeg fit = FitJpeg(p, 90, int64_t(kib) * 1024, 0, QStringLiteral("not measured"));
      if (!fit.fits) throw Error(FitReport(fit, kib).toStdString());
      bytes = fit.bytes;
      std::fprintf(stderr, "encodes=%d quality=%d bytes=%lld\n", fit.encodes, fit.quality, static_cast<long long>(fit.size));
    };
  } else if (op == "tile") {
    need(2);
    const int cols = ToInt(args[0], 1, 65535, "COLS");
    const int rows = ToInt(args[1], 1, 65535, "ROWS");
    o.run = [cols, rows](QImage& p, QByteArray&) { p = TileImage(p, cols, rows); };
  }
  return o;
}

bool KnownOp(const std::string& op) {
  for (const char* known : {"resize", "lighten", "sharpen", "jpeg-decode", "png-decode", "jpeg-encode", "tile",
                            "jpeg-decode-library", "jpeg-encode-library", "jpeg-fit"})
    if (op == known) return true;
  return false;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw FileError("Cannot open file \"" + path.toStdString() + "\". " + file.errorString().toStdString());
  return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
    throw FileError("Cannot write file \"" + path.toStdString() + "\". " + file.errorString().toStdString());
}

// Only the timing lines and real failures are printed; Qt's notes about the desktop session are not.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietQtMessages);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  if (argc < 4) {
    if (argc >= 2 && !KnownOp(argv[1])) {
      std::fprintf(stderr, "kadrio-bench: unknown operation \"%s\"\n", argv[1]);
      return kExitUnknownOp;
    }
    Usage();
    return kExitUsage;
  }
  const std::string op = argv[1];
  if (!KnownOp(op)) {
    std::fprintf(stderr, "kadrio-bench: unknown operation \"%s\"\n", op.c_str());
    Usage();
    return kExitUnknownOp;
  }
  const QString in = QString::fromLocal8Bit(argv[2]);
  const QString out = QString::fromLocal8Bit(argv[3]);
  const std::vector<const char*> args(argv + 4, argv + argc);

  Operation operation;
  int reps = 1;
  try {
    operation = Prepare(op, args);
    reps = EnvInt("KBENCH_REPS", 1, 1, 1000000);
    imaging::tuning().threads = EnvInt("KBENCH_THREADS", 0, 0, 1024);
  } catch (const BadArguments& bad) {
    std::fprintf(stderr, "kadrio-bench: %s\n", bad.message.c_str());
    Usage();
    return kExitUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kadrio-bench: %s\n", WithFullStop(e.what()).c_str());
    return kExitUsage;
  }

  try {
    RegisterStandardReaders();
    QByteArray inputBytes;
    QImage input;
    if (operation.decodesBytes) {
      inputBytes = ReadAll(in);
    } else {
      input = PictureRegistry::Instance().LoadFromFile(in);
      MakeWorking24(input);
    }

    QImage picture;
    QByteArray bytes;
    for (int rep = 0; rep < reps; ++rep) {
      // The fresh copy is made outside the clock; the picture owns its pixels before it starts.
      if (operation.decodesBytes) {
        bytes = inputBytes;
        picture = QImage();
      } else {
        picture = input.copy();
        bytes.clear();
      }
      const auto start = std::chrono::steady_clock::now();
      operation.run(picture, bytes);
      const auto stop = std::chrono::steady_clock::now();
      std::printf("time_ms=%.3f\n", std::chrono::duration<double, std::milli>(stop - start).count());
      std::fflush(stdout);
    }

    if (op == "jpeg-encode" || op == "jpeg-encode-library" || op == "jpeg-fit") {
      WriteBytes(out, bytes);
    } else if (cli::OutputKindOf(out) == cli::OutputKind::Jpeg) {
      QByteArray jpeg;
      EncodeJpeg(picture, 90, jpeg);
      WriteBytes(out, jpeg);
    } else {
      cli::WriteLosslessPicture(picture, out);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kadrio-bench: %s\n", WithFullStop(e.what()).c_str());
    return kExitFailure;
  }
  return 0;
}
