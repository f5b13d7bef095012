// What a queue manager kept in PostgreSQL adds to the client contract: other machines reach it
// through a record of their own, a lost database connection is a lost queue manager, its record
// never holds a password, and what is wrong with its database is said as such.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/messaging/store_admin.h"
#include "platform/messaging/store_location.h"
#include "tests/messaging/queue_fixture.h"

namespace kx::testing {
namespace {

namespace fs = std::filesystem;

class PostgresQueueManager : public QueueFixture {
 protected:
  tarnix::testing::Backend backend() const override { return tarnix::testing::Backend::kPostgres; }
  // Works as another machine would: from a data directory of its own.
  void asAnotherMachine() {
    other_ = dataDir_ / "other-machine";
    fs::create_directories(other_);
    ::setenv("KX_DATA_DIR", other_.c_str(), 1);
  }
  fs::path other_;
};

TEST_F(PostgresQueueManager, AnotherMachineAttachedToItSharesItsQueues) {
  putText(queue_, "from here", true);
  asAnotherMachine();
  IkxQueueManager there;
  there.setManagerName(kManager);
  EXPECT_FALSE(there.connect());
  EXPECT_EQ(there.reason(), reason::kQueueManagerNameError);  // unknown until attached

  const admin::Status attached = admin::attachPostgresQueueManager(kManager, database_->conninfo());
  ASSERT_TRUE(attached) << attached.message;
  EXPECT_EQ(admin::attachPostgresQueueManager(kManager, database_->conninfo()).reason,
            reason::kObjectAlreadyExists);
  IkxQueue queue;
  attach(there, queue);
  QueueMessage message;
  ASSERT_TRUE(queue.get(message, GetOptions{})) << queue.reason();
  EXPECT_EQ(textOf(message), "from here");
  putText(queue, "from there");
  EXPECT_EQ(queue_.queryDepth(), 1);  // the first machine's connection sees it

  // Forgetting the record leaves the queue manager to everyone else.
  ASSERT_TRUE(admin::detachQueueManager(kManager));
  EXPECT_EQ(storeKindOf(kManager), StoreKind::kNone);
  EXPECT_EQ(queue_.queryDepth(), 1);
  // A database that holds no such queue manager cannot be attached to.
  EXPECT_EQ(admin::attachPostgresQueueManager("QM9", database_->conninfo()).reason,
            reason::kQueueManagerNameError);
  EXPECT_EQ(storeKindOf("QM9"), StoreKind::kNone);
}

TEST_F(PostgresQueueManager, ALostDatabaseConnectionIsALostQueueManagerUntilConnectedAgain) {
  putText(queue_, "kept", true);
  ASSERT_EQ(queue_.queryDepth(), 1);
  // The server ends every other connection to the database, as a restart would.
  ASSERT_EQ(database_->run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                           "datname = current_database() AND pid <> pg_backend_pid()"),
            "");
  EXPECT_EQ(queue_.queryDepth(), -1);
  EXPECT_EQ(queue_.reason(), reason::kConnectionBroken);
  QueueMessage message;
  EXPECT_FALSE(queue_.get(message, GetOptions{}));
  EXPECT_EQ(queue_.reason(), reason::kConnectionBroken);
  ASSERT_TRUE(manager_.disconnect());
  ASSERT_TRUE(manager_.connect()) << manager_.reason();
  EXPECT_EQ(queue_.queryDepth(), 1);
}

TEST_F(PostgresQueueManager, ConnectionStringsThatCarryAPasswordInAnyFormAreRefused) {
  const std::string base = database_->conninfo();
  const std::string uri = "postgresql://localhost/" + std::string("db");
  for (const std::string& conninfo : std::vector<std::string>{
           base + " password=secret", base + " password=secret password=",
           base + " sslpassword=secret", uri + "?password=secret", uri + "?pass%77ord=secret",
           "postgresql://someone:secret@localhost/db",
           "postgresql://someone:secret@localhost/db?connect_timeout=2&password=",
           base + " dbname='host=elsewhere password=secret'", base + " 'unterminated"}) {
    const admin::Status created = admin::createPostgresQueueManager("QM2", conninfo);
    EXPECT_EQ(created.reason, reason::kValueError) << conninfo;
    EXPECT_EQ(admin::attachPostgresQueueManager("QM4", conninfo).reason, reason::kValueError)
        << conninfo;
  }
  EXPECT_NE(
      admin::createPostgresQueueManager("QM2", base + " password=secret").message.find("password"),
      std::string::npos);
  // Nothing was written anywhere, least of all a password.
  EXPECT_EQ(storeKindOf("QM2"), StoreKind::kNone);
  for (const auto& entry : fs::recursive_directory_iterator(dataDir_)) {
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("secret"), std::string::npos) << entry.path();
  }

  // A name this machine knows already, in either kind of store, is not made again.
  EXPECT_EQ(admin::createQueueManager(kManager).reason, reason::kObjectAlreadyExists);
  EXPECT_EQ(admin::createPostgresQueueManager(kManager, database_->conninfo()).reason,
            reason::kObjectAlreadyExists);
}

TEST_F(PostgresQueueManager, WhatIsWrongWithItsDatabaseIsSaid) {
  const fs::path record = dataDir_ / "QM1.postgres";
  const auto pointAt = [&](const std::string& conninfo) {
    manager_.disconnect();
    std::ofstream(record, std::ios::trunc) << conninfo << '\n';
  };
  const auto listed = [] {
    std::vector<admin::ManagerInfo> managers;
    EXPECT_TRUE(admin::listQueueManagers(managers));
    return managers.size() == 1 ? managers[0] : admin::ManagerInfo{};
  };

  // A server that cannot be reached, with libpq's words; nothing is created there either.
  const std::string nowhere = "host=" + (dataDir_ / "nowhere").string() + " dbname=postgres";
  EXPECT_EQ(admin::createPostgresQueueManager("QM3", nowhere).reason, reason::kDatabaseUnreachable);
  EXPECT_EQ(storeKindOf("QM3"), StoreKind::kNone);
  pointAt(nowhere);
  EXPECT_FALSE(manager_.connect());
  EXPECT_EQ(manager_.reason(), reason::kDatabaseUnreachable);
  EXPECT_NE(manager_.problem().find("nowhere"), std::string::npos) << manager_.problem();
  admin::ManagerInfo info = listed();
  EXPECT_TRUE(info.unreachable && !info.running && !info.gone && !info.denied);
  EXPECT_NE(info.problem.find("nowhere"), std::string::npos) << info.problem;

  // A database that is gone.
  pointAt(database_->conninfo() + "_dropped");
  EXPECT_FALSE(manager_.connect());
  EXPECT_EQ(manager_.reason(), reason::kQueueManagerGone);
  EXPECT_TRUE(listed().gone);

  // A role the database gives no rights on the queue manager's tables.
  const std::string role = "tarnix_norights_" + std::to_string(::getpid());
  ASSERT_EQ(database_->run("CREATE ROLE " + role + " LOGIN"), "");
  pointAt(database_->conninfo() + " user=" + role);
  EXPECT_FALSE(manager_.connect());
  EXPECT_EQ(manager_.reason(), reason::kDatabaseNoAccess);
  EXPECT_NE(manager_.problem().find("permission denied"), std::string::npos) << manager_.problem();
  info = listed();
  EXPECT_TRUE(info.denied && !info.unreachable);
  database_->run("DROP ROLE " + role);

  // A schema that is gone: said, and only the record can go.
  pointAt(database_->conninfo());
  ASSERT_EQ(database_->run("DROP SCHEMA \"kx_QM1\" CASCADE"), "");
  EXPECT_FALSE(manager_.connect());
  EXPECT_EQ(manager_.reason(), reason::kQueueManagerGone);
  EXPECT_TRUE(listed().gone);
  EXPECT_EQ(admin::deleteQueueManager(kManager).reason, reason::kQueueManagerGone);
  EXPECT_TRUE(admin::deleteQueueManager(kManager, true));
  EXPECT_EQ(storeKindOf(kManager), StoreKind::kNone);
}

TEST_F(PostgresQueueManager, ListedWithItsStateAndDeletedForEveryone) {
  std::vector<admin::ManagerInfo> managers;
  ASSERT_TRUE(admin::listQueueManagers(managers));
  ASSERT_EQ(managers.size(), 1u);
  EXPECT_TRUE(managers[0].inPostgres && managers[0].running && !managers[0].unreachable);

  const std::string record = (dataDir_ / "QM1.postgres").string();
  std::string line;
  std::getline(std::ifstream(record), line);
  EXPECT_EQ(line, database_->conninfo());

  EXPECT_EQ(admin::deleteQueueManager(kManager).reason, reason::kQueueManagerRunning);
  manager_.disconnect();
  stopManager();
  ASSERT_TRUE(admin::deleteQueueManager(kManager));
  EXPECT_FALSE(fs::exists(record));
  EXPECT_NE(database_->run("SELECT 1 FROM \"kx_QM1\".manager"), "");  // gone from the database
}

TEST_F(PostgresQueueManager, TablesOfAnEarlierVersionAreBroughtUpToDateByAStart) {
  putText(queue_, "kept", true);
  manager_.disconnect();
  stopManager();
  ASSERT_EQ(database_->run("DROP TABLE \"kx_QM1\".intact, \"kx_QM1\".receipts; UPDATE "
                           "\"kx_QM1\".manager SET schema_version = 1"),
            "");
  admin::CheckReport report;
  ASSERT_TRUE(admin::checkQueueManager(kManager, report));
  EXPECT_EQ(report.problems.size(), 1u);
  // The advice fits a database: it names the schema and never has the messages deleted.
  EXPECT_NE(report.advice.find("\"kx_QM1\""), std::string::npos) << report.advice;
  EXPECT_EQ(report.advice.find("delete"), std::string::npos) << report.advice;
  startManager();
  ASSERT_TRUE(manager_.connect()) << manager_.reason();
  QueueMessage message;
  ASSERT_TRUE(queue_.get(message, GetOptions{})) << queue_.reason();
  EXPECT_EQ(textOf(message), "kept");
  ASSERT_TRUE(admin::checkQueueManager(kManager, report));
  EXPECT_TRUE(report.problems.empty());
}

}  // namespace
}  // namespace kx::testing
