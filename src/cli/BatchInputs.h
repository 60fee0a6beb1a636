#pragma once
// The photos of a batch: files and folders named on the command line or in a list file,
// folders read with their sub-folders for the files the program reads, sorted by path so
// that every machine sees the same order, and every N-th of them for one shard.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kadrio::cli {

struct BatchInput {
  QString path;       // the photo file as found (a folder's path joined with the file's); bytes
                      // that are not UTF-8 kept as platform/NativePath.h says
  QString folder;     // the folder under the output folder: its path below the input folder named
  QString baseName;   // the file name without its extension
  QString problem;    // why this entry is no file to read (a named pipe, a link in a loop...), or ""
};

// One shard of N: the K-th (1..N) takes inputs K, K+N, K+2N, ... (counting from 1).
struct Shard {
  int32_t k = 1;
  int32_t n = 1;
};

// Reads "K/N" (1 <= K <= N). Throws UsageError.
Shard ParseShard(const QString& text);

// The lines of a list file, one input each; blank lines and lines starting with "#" are
// skipped, a trailing carriage return is dropped. Throws FileError when it cannot be read.
QStringList ReadListFile(const QString& path);

// Every input named: a file is taken as it is (whatever its name); a folder is read with its
// sub-folders (links to folders followed, each folder once) for files with an extension the
// program reads in any letter case, leaving out hidden files and folders and the output folder
// `skipFolder` (which may lie inside it). A name that is neither file nor folder is kept, so
// the report says it could not be read; so are, with their `problem`, entries of a folder that
// cannot be read: a link leading round in a loop or to nothing, a named pipe, socket or device
// with a picture's extension, a sub-folder that cannot be opened. Sorted by path, each once.
// `skippedOutput`, when given, is set when the output folder was met among the folders read.
std::vector<BatchInput> CollectInputs(const QStringList& names, const QString& skipFolder,
                                      bool* skippedOutput = nullptr);

// The inputs of one shard, in the same order.
std::vector<BatchInput> TakeShard(const std::vector<BatchInput>& inputs, const Shard& shard);

// DIR/<folder>/<name>_<template>.jpg, or with "_sheet" before ".jpg" for the sheet;
// characters a file name cannot hold become "_".
QString OutputPathOf(const QString& outDir, const BatchInput& input, const QString& templateName, bool sheet);

}  // namespace kadrio::cli
