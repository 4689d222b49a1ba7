// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/soak/journal.h"

#include "tests/support/fakes.h"
#include "toolkit/dispatcher.h"

#include <exception>

namespace soak {
namespace {

// Stamps log lines and the first failure with the step count and virtual time, which reads 0 until
// a clock is set.
qint64 nowOf(const fake::Timers *timers)
{
    return timers ? timers->now() : 0;
}

} // namespace

void Journal::fail(const QString &what)
{
    // Later failures are dropped, log line included, so failure() keeps the first one's step and
    // time.
    if (!ok())
        return;
    // The text goes in last, so a "%1" inside it stays untouched.
    failure_ = QStringLiteral("step %1 at %2 ms: %3").arg(steps_).arg(nowOf(timers_)).arg(what);
    note([&] { return QStringLiteral("  FAILED: ") + what; });
}

void Journal::add(const QString &line)
{
    log_ << QStringLiteral("%1 %2 ms  %3").arg(steps_, 4).arg(nowOf(timers_), 9).arg(line);
    if (verbose_)
        std::fprintf(stderr, "%s\n", qPrintable(log_.back()));
}

// Called inside a catch handler: rethrows to tell what got past.
void Journal::escaped()
{
    try {
        // Needs an exception in flight; without one, a bare throw calls std::terminate.
        throw;
    } catch (const tk::Halt &) {
        fail(QStringLiteral("a process end got past the dispatcher"));
    } catch (const std::exception &e) {
        fail(QStringLiteral("an exception got past the dispatcher: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        fail(QStringLiteral("an unknown exception got past the dispatcher"));
    }
}

} // namespace soak
