// The host callback against fake plug-in entries that call back the way plug-ins do.
#include "host/HostCallback.h"

#include <gtest/gtest.h>

#include "host/HostError.h"
#include "host/PluginLibrary.h"

namespace kestrum::host {
namespace {

// Two records shared by every test here; each test detaches what it created, so the next one
// starts with no owners.
AEffect fakeRecords[2];
// -1 until an entry runs, so a test can tell that the entry called back.
VstIntPtr versionSeen = -1;
VstIntPtr versionSeenWithRecord = -1;

// Asks the version with no record yet, as every plug-in does first, and refuses old hosts.
AEffect* VSTCALLBACK versionCheckingEntry(audioMasterCallback host) {
  versionSeen = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
  // A default HostCallback answers 2400, which passes this check; HostCallback(0) fails it.
  return versionSeen >= 2400 ? &fakeRecords[0] : nullptr;
}

// Calls back with its record before handing it over, automating parameter 3 on the way.
AEffect* VSTCALLBACK earlyCallbackEntry(audioMasterCallback host) {
  // Calls back with its record before returning it, so the host must tie calls made from inside
  // the entry to the host creating the effect.
  versionSeenWithRecord = host(&fakeRecords[1], audioMasterVersion, 0, 0, nullptr, 0.0f);
  host(&fakeRecords[1], audioMasterAutomate, 3, 0, nullptr, 0.25f);
  return &fakeRecords[1];
}

// The version is asked with a null effect, so the answer comes from the host calling the entry.
TEST(HostCallbackTest, AnswersTheVersionAskedBeforeTheRecordExists) {
  HostCallback modern;
  EXPECT_EQ(modern.createEffect(&versionCheckingEntry), &fakeRecords[0]);
  EXPECT_EQ(versionSeen, 2400);
  modern.detach(&fakeRecords[0]);

  HostCallback old(0);
  EXPECT_EQ(old.createEffect(&versionCheckingEntry), nullptr);
  EXPECT_EQ(versionSeen, 0);
}

TEST(HostCallbackTest, RecordsAutomationPerEffect) {
  HostCallback host;
  ASSERT_EQ(host.createEffect(&versionCheckingEntry), &fakeRecords[0]);
  ASSERT_EQ(host.createEffect(&earlyCallbackEntry), &fakeRecords[1]);

  audioMasterCallback callback = HostCallback::callback();
  // Automation calls answer 0. The idle call below is not counted, so the first record keeps
  // exactly two entries.
  EXPECT_EQ(callback(&fakeRecords[0], audioMasterAutomate, 5, 0, nullptr, 0.75f), 0);
  EXPECT_EQ(callback(&fakeRecords[0], audioMasterAutomate, 6, 0, nullptr, 1.0f), 0);
  EXPECT_EQ(callback(&fakeRecords[0], audioMasterIdle, 0, 0, nullptr, 0.0f), 0);

  const auto first = host.automation(&fakeRecords[0]);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].index, 5);
  EXPECT_EQ(first[0].opt, 0.75f);
  EXPECT_EQ(first[1].index, 6);
  const auto second = host.automation(&fakeRecords[1]);
  ASSERT_EQ(second.size(), 1u) << "automation sent from inside main belongs to the new effect";
  EXPECT_EQ(second[0].index, 3);
  EXPECT_EQ(second[0].opt, 0.25f);

  // Detaching drops the record's automation as well.
  host.detach(&fakeRecords[0]);
  EXPECT_TRUE(host.automation(&fakeRecords[0]).empty());
  host.detach(&fakeRecords[1]);
}

TEST(HostCallbackTest, EachEffectIsAnsweredByItsOwnHost) {
  HostCallback modern;
  HostCallback custom(2300);
  ASSERT_EQ(modern.createEffect(&versionCheckingEntry), &fakeRecords[0]);
  ASSERT_EQ(custom.createEffect(&earlyCallbackEntry), &fakeRecords[1]);
  // 2300 reached the entry while it was still running, so a custom host answers before
  // createEffect has returned the record.
  EXPECT_EQ(versionSeenWithRecord, 2300);

  audioMasterCallback callback = HostCallback::callback();
  EXPECT_EQ(callback(&fakeRecords[0], audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
  EXPECT_EQ(callback(&fakeRecords[1], audioMasterVersion, 0, 0, nullptr, 0.0f), 2300);
  callback(&fakeRecords[1], audioMasterAutomate, 1, 0, nullptr, 0.5f);
  // Automation for a record is kept only by its own host. custom holds two entries for it: index 3
  // from inside the entry and index 1 from here.
  EXPECT_TRUE(modern.automation(&fakeRecords[1]).empty());
  EXPECT_EQ(custom.automation(&fakeRecords[1]).size(), 2u);
  modern.detach(&fakeRecords[0]);
  custom.detach(&fakeRecords[1]);
}

TEST(HostCallbackTest, AnswersRecordsNobodyRegisteredOnceItClaimsThem) {
  audioMasterCallback callback = HostCallback::callback();
  {
    HostCallback claiming(2300);
    claiming.claimUnregisteredRecords();
    // Called directly, the entry gets the claiming host's 2300, below 2400, so it returns null.
    EXPECT_EQ(versionCheckingEntry(callback), nullptr) << "entered directly, not through createEffect";
    EXPECT_EQ(callback(&fakeRecords[1], audioMasterAutomate, 2, 7, nullptr, 0.5f), 0);
    const std::vector<HostCall> calls = claiming.calls();
    // The log keeps both calls, the version asked with a null effect and the automation with its
    // value of 7.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].effect, nullptr);
    EXPECT_EQ(calls[0].opcode, audioMasterVersion);
    EXPECT_EQ(calls[1].effect, &fakeRecords[1]);
    EXPECT_EQ(calls[1].value, 7);
    EXPECT_EQ(claiming.automation(nullptr).size(), 1u) << "null asks for every effect's automation";
    claiming.clearCalls();
    EXPECT_TRUE(claiming.calls().empty());
  }
  // Once the claiming host is gone, the callback answers as a default host again.
  EXPECT_EQ(callback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), kDefaultHostVersion) << "the claim ends with it";
}

TEST(HostCallbackTest, ForgetsItsEffectsWhenDestroyed) {
  {
    HostCallback custom(1);
    ASSERT_EQ(custom.createEffect(&earlyCallbackEntry), &fakeRecords[1]);
  }
  // No owner any more: answered as a default host, and nothing dangles.
  audioMasterCallback callback = HostCallback::callback();
  // After its owner is destroyed, the record is answered with the default version and its
  // automation is ignored.
  EXPECT_EQ(callback(&fakeRecords[1], audioMasterVersion, 0, 0, nullptr, 0.0f), kDefaultHostVersion);
  EXPECT_EQ(callback(&fakeRecords[1], audioMasterAutomate, 1, 0, nullptr, 0.5f), 0);
}

TEST(PluginLibraryTest, NamesTheFileItCannotLoad) {
  try {
    PluginLibrary library("no-such-plugin-file.bin");
    FAIL() << "loaded a file that does not exist";
  } catch (const HostError& error) {
    // The message quotes the path in single quotes; an empty path throws as well.
    EXPECT_NE(std::string(error.what()).find("'no-such-plugin-file.bin'"), std::string::npos) << error.what();
  }
  EXPECT_THROW(PluginLibrary(""), HostError);
}

}  // namespace
}  // namespace kestrum::host
