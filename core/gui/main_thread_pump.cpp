#include "core/gui/main_thread_pump.h"

#include <algorithm>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include "core/main_thread.h"

namespace travon {
namespace {

constexpr const char* kNotifierName = "travonMainThreadNotifier";

// Lives on the main thread as a child of the application; queued calls to it run the jobs.
class MainThreadNotifier : public QObject {
 public:
  explicit MainThreadNotifier(QObject* parent) : QObject(parent) { setObjectName(kNotifierName); }
  ~MainThreadNotifier() override {
    SetMessagePump(nullptr);
    SetMainThreadWakeUp(nullptr);
  }
};

void PumpQtEvents(std::chrono::milliseconds max_time) {
  if (QCoreApplication::instance() != nullptr) {
    if (max_time.count() <= 0) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
      // A local loop sleeps until events come (posted jobs wake it) and ends at the time limit.
      QEventLoop loop;
      QTimer limit;
      limit.setSingleShot(true);
      limit.setTimerType(Qt::PreciseTimer);
      QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
      limit.start(static_cast<int>(std::min<long long>(max_time.count(), 1000 * 60 * 60)));
      if (loop.exec() != 0) {
        // Once the application was told to quit, no new loop runs: process what is there and
        // sleep a little rather than spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::min(max_time, std::chrono::milliseconds(2)));
      }
    }
  }
  RunPendingMainThreadJobs();
}

}  // namespace

void InstallMainThreadPump() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  SetMainThread();
  // Replaces an earlier installation.
  for (QObject* old : app->findChildren<QObject*>(kNotifierName, Qt::FindDirectChildrenOnly)) delete old;
  auto* notifier = new MainThreadNotifier(app);  // owned by the application
  SetMessagePump(&PumpQtEvents);
  SetMainThreadWakeUp([notifier] {
    QMetaObject::invokeMethod(notifier, [] { RunPendingMainThreadJobs(); }, Qt::QueuedConnection);
  });
}

}  // namespace travon
