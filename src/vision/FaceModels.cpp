#include "vision/FaceModels.h"
#include "vision/PhotoCheck.h"

#include <QFile>
#include <QResource>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <memory>

#include <opencv2/core.hpp>
#include <tbb/global_control.h>

#include "platform/processors.h"

namespace kadrio::vision {
namespace {

cv::dnn::Net LoadNet(const char* resource) {
  // Read in place where the resource is stored uncompressed; copied out otherwise.
  const QResource stored(QString::fromLatin1(resource));
  QByteArray bytes;
  if (stored.isValid() && stored.compressionAlgorithm() == QResource::NoCompression) {
    bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(stored.data()), stored.size());
  } else {
    QFile file(QString::fromLatin1(resource));
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error(std::string("missing face model ") + resource);
    bytes = file.readAll();
  }
  cv::dnn::Net net = cv::dnn::readNetFromONNX(bytes.constData(), static_cast<size_t>(bytes.size()));
  net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
  net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
  return net;
}

std::atomic<bool> callingThreadOnly{false};

std::unique_ptr<FaceModels> Load() {
  auto models = std::make_unique<FaceModels>();
  try {
    models->shortRange = LoadNet(":/models/face_detection_short_range.onnx");
    models->fullRange = LoadNet(":/models/face_detection_full_range.onnx");
    models->mesh = LoadNet(":/models/face_landmark.onnx");
    models->segmentation = LoadNet(":/models/selfie_segmentation.onnx");
  } catch (const std::exception& e) {
    qWarning("Head finder unavailable: %s", e.what());
    return nullptr;
  }
  // The networks are small; more threads than processors only add switching. OpenCV's pool
  // is the process's, shared by every photo a batch makes at once. Never one thread, though:
  // with one, OpenCV runs each layer over its whole range in one piece, which sums the
  // networks' outputs in another order than its pieces do with two or more (whatever their
  // number), and a photo must come out the same on any number of processors.
  const int threads = callingThreadOnly ? 1 : std::max(2, LibraryThreads(4));
  // OpenCV's pool is TBB's, which on one processor allows no thread beside the caller and says
  // so on stderr when asked for one: it is allowed the threads OpenCV is given, for good.
  static const tbb::global_control allowed(tbb::global_control::max_allowed_parallelism, size_t(threads));
  cv::setNumThreads(threads);
  return models;
}

}  // namespace

std::vector<cv::dnn::Net*> FullRangeNets(FaceModels& models, int count) {
  while (int(models.fullRangeCopies.size()) + 1 < count) {
    try {
      models.fullRangeCopies.push_back(LoadNet(":/models/face_detection_full_range.onnx"));
    } catch (const std::exception&) {
      break;
    }
  }
  std::vector<cv::dnn::Net*> nets{&models.fullRange};
  for (cv::dnn::Net& net : models.fullRangeCopies)
    if (int(nets.size()) < count) nets.push_back(&net);
  return nets;
}

void RunOnCallingThread() {
  callingThreadOnly = true;
  cv::setNumThreads(1);
}

FaceModels* SharedFaceModels() {
  // Kept to the end of the process: freeing the networks at exit costs time and gives nothing.
  static FaceModels* const models = Load().release();
  return models;
}

}  // namespace kadrio::vision
