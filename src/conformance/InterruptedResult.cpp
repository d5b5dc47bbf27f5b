#include "InterruptedResult.h"

#include "Logger.h"
#include "ResultLog.h"

#include <exception>

InterruptedResult::InterruptedResult(TestResultGroup& group, const char* name,
                                     const char* description)
    : group(group), name(name), description(description)
{
    try {
        prepared = make();
        // Room for one more result, so that adding it later allocates nothing. Capacity only:
        // the group's content and its serialised form stay as they are.
        group.mutable_results()->Reserve(group.results_size() + 1);
    } catch (const std::exception&) {
        prepared.reset();
    }
}

std::unique_ptr<TestResult> InterruptedResult::make() const
{
    std::unique_ptr<TestResult> result(new TestResult);
    result->set_name(name);
    result->set_score(R_FAIL);
    result->set_description(description);
    error(result->mutable_logs(), QStringLiteral("Test interrupted by exception"));
    return result;
}

void InterruptedResult::add(const QString& message) noexcept
{
    if (added)
        return;
    try {
        if (!prepared)
            prepared = make();
        // A message that could not be made, or stored, leaves the entry its first words; the
        // result still says what happened.
        try {
            if (!message.isEmpty())
                prepared->mutable_logs(0)->set_text(resultText(message));
        } catch (const std::exception&) {
        }
        // The pointer is let go only once the group holds it: adding may still need memory when
        // the room kept at the start is missing.
        group.mutable_results()->AddAllocated(prepared.get());
        prepared.release();
        added = true;
    } catch (const std::exception&) {
    }
}

void InterruptedResult::report(const std::exception& e) noexcept
{
    QString message;
    try {
        message = QStringLiteral("Test interrupted by exception - %1")
                      .arg(QString::fromLocal8Bit(e.what()));
    } catch (const std::exception&) {
    }
    add(message);
    try {
        if (!message.isEmpty())
            emit Logger::logger->log(Logger::L_ERROR, message);
    } catch (const std::exception&) {
    }
}
