// kzmousectl's update commands against the built tool: firmware flash into the simulated mouse
// (its trace), update check against an HTTP server of the test on a free loopback port.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "update_fixture.h"

namespace {

using kztest::RunTool;

// The simulated mouse's files and the XDG folders in the test's folder.
struct ToolEnv {
  // xdg comes first among the members, so its folder exists when the later members' initializers
  // build paths inside it.
  kztest::ScopedXdg xdg;
  // TrustIn writes the shared test key under the XDG root's keys folder, and KZMOUSE_UPDATE_KEYS
  // names that folder for the tool.
  kztest::ScopedEnv keys{"KZMOUSE_UPDATE_KEYS",
                         kztest::UpdateSigner::Shared().TrustIn(xdg.root().path()).userDir.c_str()};
  kztest::ScopedEnv state{"KZMOUSE_SIM_STATE", (xdg.root().path() + "sim.state").c_str()};
  kztest::ScopedEnv trace{"KZMOUSE_SIM_TRACE", (xdg.root().path() + "trace").c_str()};
  // Returns an empty list while the trace file does not exist.
  std::vector<std::string> Trace() { return kztest::ReadLines(xdg.root().path() + "trace"); }
};

class ManifestServer {
 public:
  ManifestServer() {
    // Handlers run on the server's own threads, so they read body_ and status_ only under mutex_.
    server_.Get("/kzver.txt", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.status = status_;
      res.set_content(body_, "text/plain");
    });
    server_.Get("/kzver.txt.sig", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // The signature is made from the body served at request time, so every body passed to Serve
      // is validly signed; this reply ignores status_.
      res.set_content(kztest::UpdateSigner::Shared().Sign(body_), "text/plain");
    });
    // The port is a free one picked on the loopback address; the loop then waits at most 500 × 10
    // ms = 5 s for the server to run.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~ManifestServer() {
    // stop makes listen_after_bind return, so the join ends.
    server_.stop();
    thread_.join();
  }
  void Serve(std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
    status_ = status;
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  std::mutex mutex_;  // the server's threads read what the test changes
  std::string body_;
  int status_ = 200;
};

}  // namespace

TEST(CliFirmware, FlashRunsTheSequenceIntoTheMouse) {
  ToolEnv env;
  const std::string image = env.xdg.root().path() + "fw.bin";
  kztest::WriteAll(image, kztest::RecordLine("E800", "0102") + "\r\n" + kztest::RecordLine("FDFF", "21") + "\r\n");
  auto run = RunTool("kzmousectl", {"--simulate", "firmware", "flash", image});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output, "固件更新完毕！\n");
  std::vector<std::string> trace = env.Trace();
  ASSERT_EQ(trace.size(), 1u + 11 + 2 + 1 + 5);
  EXPECT_EQ(trace[0], "03 58 02");
  EXPECT_EQ(trace[12], "03 58 03 02 E8 00 01 02");
  EXPECT_EQ(trace[14], "03 58 01");
  auto status = RunTool("kzmousectl", {"--simulate", "status", "--json"});
  EXPECT_NE(status.output.find("\"2.1\""), std::string::npos) << status.output;
}

TEST(CliFirmware, RefusedImagesAndUsageSendNothing) {
  ToolEnv env;
  const std::string image = env.xdg.root().path() + "page.bin";
  kztest::WriteAll(image, "<html>404 Not Found</html>\n");
  auto run = RunTool("kzmousectl", {"--simulate", "firmware", "flash", image});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.output, "无法打开固件更新包！\n");
  // Usage errors (a missing image, an unknown subcommand) exit with 2, a refused image with 1.
  EXPECT_EQ(RunTool("kzmousectl", {"--simulate", "firmware", "flash"}).code, 2);
  EXPECT_EQ(RunTool("kzmousectl", {"--simulate", "firmware", "write", image}).code, 2);
  // None of the three runs wrote a line to the trace.
  EXPECT_TRUE(env.Trace().empty());
}

TEST(CliUpdate, CheckShowsWhatTheManifestOffers) {
  ToolEnv env;
  ManifestServer server;
  kztest::ScopedEnv host("KZMOUSE_UPDATE_HOST", server.Host().c_str());
  // The offered hardver 0.4 is above the installed 0.3, so firmware is new, while the offered ver
  // equals the installed 1.17, so software is not.
  server.Serve("[kz]\r\nver=1.17\r\npath=x.zip\r\nhardver=0.4\r\nhardpath=fw.bin\r\nsha256=00\r\nhardsha256=00\r\n");
  auto run = RunTool("kzmousectl", {"update", "check", "--json"});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output,
            "{\n  \"firmware\" : \n  {\n    \"installed\" : \"0.3\",\n    \"new\" : true,\n    \"offered\" : \"0.4\"\n  },\n"
            "  \"software\" : \n  {\n    \"installed\" : \"1.17\",\n    \"new\" : false,\n    \"offered\" : \"1.17\"\n  }\n}\n");
  run = RunTool("kzmousectl", {"update", "check"});
  EXPECT_EQ(run.output,
            "software: installed 1.17, offered 1.17\nfirmware: installed 0.3, offered 0.4 (new)\n");
  // The check made no database.
  EXPECT_FALSE(kztest::Exists(env.xdg.dataDir() + "kzdb.mdb"));
}

TEST(CliUpdate, AFailedCheckSaysSoAndFails) {
  ToolEnv env;
  ManifestServer server;
  kztest::ScopedEnv host("KZMOUSE_UPDATE_HOST", server.Host().c_str());
  // First a 404 reply, then a 200 reply whose manifest has no ver line; each must end with code 1
  // and its own message.
  for (int status : {404, 200}) {
    server.Serve(status == 404 ? "[kz]\nver=1.18\n" : "[kz]\nhardver=0.3\nsha256=00\nhardsha256=00\n", status);
    auto run = RunTool("kzmousectl", {"update", "check", "--json"});
    EXPECT_EQ(run.code, 1) << status;
    EXPECT_EQ(run.output, status == 404 ? "更新服务器上没有更新文件\n" : "无法获取更新信息，请检查网络！\n") << status;
  }
  EXPECT_EQ(RunTool("kzmousectl", {"update", "fetch"}).code, 2);
  // Without a key the tool says so and asks nothing of the server.
  kztest::ScopedEnv noKeys("KZMOUSE_UPDATE_KEYS", nullptr);
  // noKeys unsets the variable ToolEnv set, until the test ends.
  auto run = RunTool("kzmousectl", {"update", "check"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.output, "未配置更新密钥，无法检查更新！\n");
}
