// The device table shared between processes. Every test runs its processes as
// forked children on the test process's own table key.
#if ZORVEX_GPU_ENGINE

#include <chrono>
#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/QuantumMachine/GPUQVM/DeviceLocks.h"
#include "Core/QuantumMachine/GPUQVM/DeviceQPU.h"
#include "Core/QuantumMachine/GPUQVM/DeviceTable.h"
#include "Core/QuantumMachine/GPUQVM/QStateGPU.h"
#include "GpuTestSupport.h"
#include "Utils/EndingSignals.h"
#include "support/ChildProcess.h"

namespace {

using gpu_test::amplitude_bytes;
using gpu_test::HostDevices;
using gpu_test::outcome_of;
using gpu_test::RemoveTableAfterwards;
using gpu_test::TableView;
using tavrin_test::ChildProcess;

/// Two devices that each hold a state of up to 4 qubits.
std::vector<size_t> two_devices()
{
    return {amplitude_bytes(16), amplitude_bytes(16)};
}

/// "free=F users=U slots=a,b mode=M" of the table as it is now, or "none".
std::string summary()
{
    const auto view = gpu_test::read_table();
    if (!view)
        return "none";
    std::ostringstream text;
    text << "free=" << view->free << " users=" << view->users << " slots=" << view->slots[0] << "," << view->slots[1]
         << " ready=" << int(view->ready) << " mode=" << std::oct << view->mode;
    return text.str();
}

/// The device that holds a fresh engine's state of n qubits.
std::string device_of(QStateGPU& engine, size_t n)
{
    engine.init_state(n, {});
    return "device " + std::to_string(engine.device().slices().front().device_id);
}

/// What one allocation of a 4-qubit state on two devices gives in a fresh
/// process: the device that holds it, or the error.
std::string allocate_once()
{
    HostDevices devices(two_devices());
    QStateGPU engine;
    try {
        return device_of(engine, 4);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

/// A child's body: takes the device of a 4-qubit state on two devices, says
/// which, and holds it until the test says anything.
void hold_until_told(ChildProcess::Channel& channel)
{
    HostDevices devices(two_devices());
    QStateGPU engine;
    channel.send(device_of(engine, 4));
    channel.receive();
}

TEST(DeviceTable, OneProcessAttachesOnceAndTheLastEngineRemovesTheTable)
{
    ChildProcess child([](ChildProcess::Channel& channel) {
        // Room on device 0 for both engines' states and buffers.
        HostDevices devices({size_t(64) << 10, size_t(64) << 10});
        {
            QStateGPU first;
            first.init_state(3, {});
            channel.send(summary());
            QStateGPU second;
            second.init_state(4, {}); // the device this process holds serves it too
            first.init_state(2, {});  // another qubit count
            channel.send(summary());
        }
        channel.send(summary());
    });
    // Owner-only permissions; filled once; one user however many engines and allocations.
    EXPECT_EQ(child.receive(), "free=1 users=1 slots=-1,1 ready=1 mode=600");
    EXPECT_EQ(child.receive(), "free=1 users=1 slots=-1,1 ready=1 mode=600");
    EXPECT_EQ(child.receive(), "none");
    EXPECT_TRUE(ChildProcess::succeeded(child.wait()));
}

TEST(DeviceTable, ASecondProcessTakesOnlyFreeDevicesAndWaitsWithinBounds)
{
    RemoveTableAfterwards cleanup;
    ChildProcess first(hold_until_told);
    ASSERT_EQ(first.receive(), "device 0");
    ChildProcess second(hold_until_told);
    EXPECT_EQ(second.receive(), "device 1");
    EXPECT_EQ(summary(), "free=0 users=2 slots=-1,-1 ready=1 mode=600");

    ChildProcess third([](ChildProcess::Channel& channel) { channel.send(allocate_once()); });
    EXPECT_EQ(third.receive(), "can't get a free gpu: every device is taken.");
    EXPECT_TRUE(ChildProcess::succeeded(third.wait()));

    first.send("go");
    EXPECT_TRUE(ChildProcess::succeeded(first.wait()));
    ChildProcess fourth([](ChildProcess::Channel& channel) { channel.send(allocate_once()); });
    EXPECT_EQ(fourth.receive(), "device 0");
    EXPECT_TRUE(ChildProcess::succeeded(fourth.wait()));
    second.send("go");
    EXPECT_TRUE(ChildProcess::succeeded(second.wait()));
    EXPECT_EQ(summary(), "none");
}

TEST(DeviceTable, AnAllocationAfterLeavingTheTableAttachesAgain)
{
    RemoveTableAfterwards cleanup;
    ChildProcess child([](ChildProcess::Channel& channel) {
        HostDevices devices(two_devices());
        QStateGPU engine;
        channel.send(device_of(engine, 3));
        DeviceQPU::uninit();
        channel.send(summary());
        channel.send(device_of(engine, 4));
        channel.send(summary());
    });
    EXPECT_EQ(child.receive(), "device 0");
    EXPECT_EQ(child.receive(), "none"); // the only user left: the table went with it
    EXPECT_EQ(child.receive(), "device 0");
    EXPECT_EQ(child.receive(), "free=1 users=1 slots=-1,1 ready=1 mode=600");
    EXPECT_TRUE(ChildProcess::succeeded(child.wait()));
    EXPECT_EQ(summary(), "none");
}

TEST(DeviceTable, AWaiterTakesTheDeviceOfAnEndingHolderOnceItsLockIsGone)
{
    RemoveTableAfterwards cleanup;
    // The holder's fatal-signal cleanup has run, so the table shows its device
    // free, but the process has not ended yet and still holds the device's lock.
    ChildProcess holder([](ChildProcess::Channel& channel) {
        HostDevices devices({amplitude_bytes(8)});
        QStateGPU engine;
        channel.send(device_of(engine, 3));
        QCuda::DeviceTable::release_on_signal(SIGTERM);
        channel.send("released");
        channel.receive();
    });
    ASSERT_EQ(holder.receive(), "device 0");
    ASSERT_EQ(holder.receive(), "released");

    ChildProcess waiter([](ChildProcess::Channel& channel) {
        HostDevices devices({amplitude_bytes(8)});
        QCuda::TableWaits waits = QCuda::TableWaits::get();
        waits.device = std::chrono::seconds(30);
        QCuda::TableWaits::set(waits);
        QStateGPU engine;
        channel.send(outcome_of([&] { return device_of(engine, 3); }));
    });
    // The waiter may not give up while the holder lives, however long it takes
    // to get there; once the holder is gone it takes the device.
    EXPECT_EQ(waiter.receive(std::chrono::seconds(1)), "");
    holder.send("end");
    EXPECT_TRUE(ChildProcess::succeeded(holder.wait()));
    EXPECT_EQ(waiter.receive(std::chrono::seconds(30)), "device 0");
    EXPECT_TRUE(ChildProcess::succeeded(waiter.wait()));
}

TEST(DeviceTable, ALockWhoseHolderDiedIsTakenOverAndALockHeldTooLongFailsClearly)
{
    RemoveTableAfterwards cleanup;
    // The holder keeps device 0 and the lock, then dies without returning either.
    ChildProcess holder([](ChildProcess::Channel& channel) {
        HostDevices devices(two_devices());
        QStateGPU engine;
        engine.init_state(4, {});
        pthread_mutex_lock(&QCuda::DeviceTable::instance().table().lock);
        channel.send("locked");
        if (channel.receive() == "die")
            _exit(0);
    });
    ASSERT_EQ(holder.receive(), "locked");

    ChildProcess blocked([](ChildProcess::Channel& channel) { channel.send(allocate_once()); });
    EXPECT_EQ(blocked.receive(), "shared memory error:lock timed out");
    EXPECT_TRUE(ChildProcess::succeeded(blocked.wait()));

    // The lock is taken over, and the dead holder's device 0 is free again.
    holder.send("die");
    EXPECT_TRUE(ChildProcess::succeeded(holder.wait()));
    ChildProcess next([](ChildProcess::Channel& channel) { channel.send(allocate_once()); });
    EXPECT_EQ(next.receive(), "device 0");
    EXPECT_TRUE(ChildProcess::succeeded(next.wait()));
}

TEST(DeviceTable, DevicesOfAKilledHolderAreFreeAgainAndTheLastLiveUserRemovesTheTable)
{
    RemoveTableAfterwards cleanup;
    // Killed outright: no handler runs, nothing is returned or counted out.
    const auto holder_killed_on = [](const std::string& device) {
        ChildProcess killed(hold_until_told);
        ASSERT_EQ(killed.receive(), device);
    };
    ChildProcess survivor(hold_until_told);
    ASSERT_EQ(survivor.receive(), "device 0");
    holder_killed_on("device 1");
    EXPECT_EQ(summary(), "free=0 users=2 slots=-1,-1 ready=1 mode=600");

    // The dead holder's device serves the next process, the live holder's
    // stays taken, and the dead holder no longer counts as a user.
    ChildProcess next([](ChildProcess::Channel& channel) {
        channel.send(allocate_once());
        channel.send(summary());
    });
    EXPECT_EQ(next.receive(), "device 1");
    EXPECT_EQ(next.receive(), "free=1 users=1 slots=-1,1 ready=1 mode=600");
    EXPECT_TRUE(ChildProcess::succeeded(next.wait()));

    // A user killed after every other attached still counts, but the last
    // live user removes the table all the same.
    holder_killed_on("device 1");
    EXPECT_EQ(summary(), "free=0 users=2 slots=-1,-1 ready=1 mode=600");
    survivor.send("go");
    EXPECT_TRUE(ChildProcess::succeeded(survivor.wait()));
    EXPECT_EQ(summary(), "none");
}

TEST(DeviceTable, TheLockFileIsNeverReachedThroughALink)
{
    RemoveTableAfterwards cleanup;
    // A link where the test table's lock file goes, to a path that does not exist yet.
    char scratch[] = "/tmp/device-lock-target-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string target = std::string(scratch) + "/target";
    const std::string path = QCuda::device_lock_path(gpu_test::test_table_key());
    mkdir(QCuda::device_lock_directory().c_str(), 0700);
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);

    ChildProcess child([](ChildProcess::Channel& channel) { channel.send(allocate_once()); });
    const std::string refusal = child.receive();
    EXPECT_EQ(refusal.rfind("shared memory error:lock file " + path + ": ", 0), 0u) << refusal;
    EXPECT_TRUE(ChildProcess::succeeded(child.wait()));
    struct stat info {};
    EXPECT_NE(lstat(target.c_str(), &info), 0) << "the link was followed";
    EXPECT_EQ(summary(), "none") << "a refused process leaves no table behind";
    unlink(path.c_str());
    rmdir(scratch);
}

/// True when nothing but the ending handler has taken the signal over in this
/// process (a sanitizer runtime owns SIGSEGV, for example); children inherit it.
bool has_default_action(int signal)
{
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return Zorvex3::has_default_disposition(signal) || current.sa_handler == &Zorvex3::ending_signal_handler;
}

TEST(DeviceTable, FatalSignalsReturnTheDevicesAndEndTheProcessAsTheSignalWould)
{
    RemoveTableAfterwards cleanup;
    for (const int signal : {SIGTERM, SIGSEGV, SIGABRT, SIGFPE, SIGILL}) {
        if (!has_default_action(signal))
            continue;
        SCOPED_TRACE(signal);
        ChildProcess child([signal](ChildProcess::Channel& channel) {
            HostDevices devices(two_devices());
            QStateGPU engine;
            engine.init_state(5, {}); // both devices
            // Ctrl-C stays with the host: KeyboardInterrupt unwinds and destructors return the devices.
            channel.send(Zorvex3::has_default_disposition(SIGINT) ? "sigint default" : "sigint taken");
            channel.receive();
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            std::raise(signal);
        });
        ASSERT_EQ(child.receive(), "sigint default");
        gpu_test::TablePeek peek; // keeps the segment readable after its last user leaves
        ASSERT_TRUE(peek.attached());
        EXPECT_EQ(peek.view().free, 0);
        child.send("go");
        const int status = child.wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << "ended with exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        const TableView after = peek.view();
        EXPECT_EQ(after.free, 2);
        EXPECT_EQ(after.slots[0], 0);
        EXPECT_EQ(after.slots[1], 1);
        EXPECT_EQ(after.users, 0);
        // The last user removed the segment: a new one would start afresh.
        EXPECT_LT(shmget(gpu_test::test_table_key(), 0, 0), 0);
    }
}

} // namespace

#endif
