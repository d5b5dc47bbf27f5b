#pragma once

#include "TestResult.pb.h"

#include <QString>
#include <QtGlobal>

#include <exception>
#include <memory>

// The result that a test adds to its group when an exception ends it early, so that results.txt
// and the report show that they are not whole: the given name and description, score FAIL, and
// one ERROR entry holding the message that the test logs.
//
// Memory may be what ran out. The result is made, and room for it kept in the group, when the
// test starts; adding it then needs memory only for the message. A message that cannot be stored
// leaves the entry with its first words, "Test interrupted by exception". A run that ends
// normally never adds it, and its group is then as it would be without it.
class InterruptedResult
{
public:
    // The name and description are fixed texts that outlive this object. Nothing is added to
    // the group yet.
    InterruptedResult(TestResultGroup& group, const char* name, const char* description);

    // Adds the result after the group's other results, its entry holding the message (an empty
    // one: a message that could not be made). Once only, later calls do nothing. Throws nothing:
    // a result that cannot be made at all is not added.
    void add(const QString& message) noexcept;

    // What a test does when the exception `e` ends it, once it has freed what it holds: adds the
    // result with the message "Test interrupted by exception - <e's text>" and logs that message
    // at ERROR. A message that cannot be made for want of memory leaves the log without its line
    // and the result with its first words. Throws nothing.
    void report(const std::exception& e) noexcept;

private:
    // The result with its entry, ready to be added; throws when memory is short.
    std::unique_ptr<TestResult> make() const;

    TestResultGroup& group;
    const char* name;
    const char* description;
    // Null when making it ran out of memory at the start; add() tries again then.
    std::unique_ptr<TestResult> prepared;
    bool added = false;

    Q_DISABLE_COPY(InterruptedResult)
};
