// Counts the allocations of this process with a replaced global operator new,
// to show that a record at a disabled level builds nothing.

#include "LogWriter.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// The replacement pairs malloc with free throughout; g++ cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
void* allocate(std::size_t size) noexcept
{
    if (counting.load())
        ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

// Every form, so that nothing allocated here is freed by another allocator.
void* operator new(std::size_t size)
{
    if (void* memory = allocate(size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace {

using namespace testsupport;

long allocationsDuring(void (*call)())
{
    allocations = 0;
    counting = true;
    call();
    counting = false;
    return allocations.load();
}

TEST(DisabledRecord, AllocatesNothing)
{
    Sandbox sandbox;
    sandbox.writeAllUsersConfig(captureAppender(sandbox.recordsFile()) + rootLogger("INFO", {"Capture"}));
    // The first call starts the facade, and log4cxx makes each level constant
    // on its first use: both happen once per process, not once per record.
    LogWriter_debug("warm-up", "Caller.cpp", "1");
    LogWriter_trace("warm-up", "Caller.cpp", "1");
    LogWriter_logassert(true, "warm-up", "Caller.cpp", "1");

    EXPECT_EQ(allocationsDuring([] { LogWriter_debug("a disabled record", "C:\\src\\Caller.cpp", "12"); }), 0);
    EXPECT_EQ(allocationsDuring([] { LogWriter_trace("a disabled record", "C:\\src\\Caller.cpp", "12"); }), 0);
    EXPECT_EQ(allocationsDuring([] { LogWriter_logassert(true, "holds", "C:\\src\\Caller.cpp", "12"); }), 0);
    // The counter itself works: an enabled record builds its text.
    EXPECT_GT(allocationsDuring([] { LogWriter_info("an enabled record", "C:\\src\\Caller.cpp", "12"); }), 0);
    EXPECT_EQ(sandbox.records().size(), 2u);
}

}  // namespace
