#include "clip_proxy.hpp"

#include <stdexcept>

#include "assets/secure_random.hpp"
#include "clip/socks_handshake.hpp"
#include "log/log.hpp"

namespace quillnest::desktop {

namespace socks = clip::socks;

struct ClipProxy::State {
  ClipNetworkRules rules;
  // The user name and password that only the clip views' connections know,
  // so that no other program on this machine can use the proxy.
  std::string user, password;
  std::vector<std::string> refused;
};

namespace {

// A client that says nothing for this long is dropped; the same bound holds
// for reaching the destination.
constexpr guint kHandshakeSeconds = 30;

enum class Then { Step, Close, Splice };
enum class Stage { Greeting, Credentials, Request };

// One client connection, from its greeting until its bytes flow or it is
// dropped. Exactly one operation of it is under way at a time.
struct Session {
  std::shared_ptr<ClipProxy::State> state;
  GSocketConnection* client = nullptr;
  GSocketConnection* upstream = nullptr;
  GSocketClient* connector = nullptr;
  std::string input, output;
  char buffer[512];
  Stage stage = Stage::Greeting;
  Then then = Then::Close;
  socks::Request request;
  std::vector<clip::IpAddress> addresses;
  std::size_t next_address = 0;
  socks::Reply refusal = socks::Reply::Succeeded;
};

void step(Session* s);

void end(Session* s) {
  if (s->upstream) g_object_unref(s->upstream);
  if (s->connector) g_object_unref(s->connector);
  g_object_unref(s->client);
  delete s;
}

void read_more(Session* s) {
  g_input_stream_read_async(
      g_io_stream_get_input_stream(G_IO_STREAM(s->client)), s->buffer, sizeof s->buffer, G_PRIORITY_DEFAULT, nullptr,
      +[](GObject* stream, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<Session*>(data);
        gssize n = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
        if (n <= 0) return end(s);
        s->input.append(s->buffer, static_cast<std::size_t>(n));
        step(s);
      },
      s);
}

void splice(Session* s) {
  g_socket_set_timeout(g_socket_connection_get_socket(s->client), 0);
  g_socket_set_timeout(g_socket_connection_get_socket(s->upstream), 0);
  g_io_stream_splice_async(G_IO_STREAM(s->client), G_IO_STREAM(s->upstream),
                           GIOStreamSpliceFlags(G_IO_STREAM_SPLICE_CLOSE_STREAM1 | G_IO_STREAM_SPLICE_CLOSE_STREAM2),
                           G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
  end(s);  // the splice keeps the streams
}

void send(Session* s, std::string bytes, Then then) {
  s->output = std::move(bytes);
  s->then = then;
  g_output_stream_write_all_async(
      g_io_stream_get_output_stream(G_IO_STREAM(s->client)), s->output.data(), s->output.size(), G_PRIORITY_DEFAULT,
      nullptr,
      +[](GObject* stream, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<Session*>(data);
        if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(stream), result, nullptr, nullptr) ||
            s->then == Then::Close)
          return end(s);
        if (s->then == Then::Splice) return splice(s);
        step(s);
      },
      s);
}

void connect_next(Session* s) {
  if (s->next_address == s->addresses.size())
    return send(s, socks::request_reply(socks::Reply::HostUnreachable), Then::Close);
  const clip::IpAddress& bytes = s->addresses[s->next_address++];
  GInetAddress* address =
      g_inet_address_new_from_bytes(bytes.data(), bytes.size() == 4 ? G_SOCKET_FAMILY_IPV4 : G_SOCKET_FAMILY_IPV6);
  GSocketAddress* target = g_inet_socket_address_new(address, static_cast<guint16>(s->request.port));
  g_socket_client_connect_async(
      s->connector, G_SOCKET_CONNECTABLE(target), nullptr,
      +[](GObject* connector, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<Session*>(data);
        s->upstream = g_socket_client_connect_finish(G_SOCKET_CLIENT(connector), result, nullptr);
        if (!s->upstream) return connect_next(s);
        send(s, socks::request_reply(socks::Reply::Succeeded), Then::Splice);
      },
      s);
  g_object_unref(target);
  g_object_unref(address);
}

// Off the main thread: the look-up may take a while.
void judge_destination(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* s = static_cast<Session*>(data);
  try {
    s->addresses = clip::clip_destination(s->request.host, s->request.port, s->state->rules.resolve,
                                          s->state->rules.allowed);
  } catch (const clip::ClipUrlError& e) {
    s->refusal = e.kind() == clip::ClipUrlError::Kind::Private ? socks::Reply::NotAllowed
                                                                : socks::Reply::HostUnreachable;
  } catch (const std::exception&) {
    s->refusal = socks::Reply::GeneralFailure;
  }
  g_task_return_boolean(task, TRUE);
}

void destination_judged(GObject*, GAsyncResult*, gpointer data) {
  auto* s = static_cast<Session*>(data);
  if (s->refusal != socks::Reply::Succeeded) {
    std::string where = clip::host_and_port(s->request.host, s->request.port);
    if (s->refusal == socks::Reply::NotAllowed) {
      log::info(log::kAppTarget, "网页剪藏：拒绝连接内网地址 " + where);
      s->state->refused.push_back(where);
    }
    return send(s, socks::request_reply(s->refusal), Then::Close);
  }
  s->connector = g_socket_client_new();
  g_socket_client_set_enable_proxy(s->connector, FALSE);
  g_socket_client_set_timeout(s->connector, kHandshakeSeconds);
  connect_next(s);
}

bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

void step(Session* s) {
  if (s->stage == Stage::Greeting) {
    socks::Greeting g = socks::read_greeting(s->input);
    if (g.state == socks::Parse::NeedMore) return read_more(s);
    if (g.state == socks::Parse::Bad) return end(s);
    s->input.erase(0, g.used);
    s->stage = Stage::Credentials;
    return send(s, socks::method_reply(g.password), g.password ? Then::Step : Then::Close);
  }
  if (s->stage == Stage::Credentials) {
    socks::Credentials c = socks::read_credentials(s->input);
    if (c.state == socks::Parse::NeedMore) return read_more(s);
    if (c.state == socks::Parse::Bad) return end(s);
    s->input.erase(0, c.used);
    s->stage = Stage::Request;
    bool known = same_secret(c.user, s->state->user) && same_secret(c.password, s->state->password);
    return send(s, socks::credentials_reply(known), known ? Then::Step : Then::Close);
  }
  s->request = socks::read_request(s->input);
  if (s->request.state == socks::Parse::NeedMore) return read_more(s);
  if (s->request.state == socks::Parse::Bad) return send(s, socks::request_reply(s->request.refusal), Then::Close);
  // A client waits for the answer before it sends anything more.
  if (s->request.used != s->input.size())
    return send(s, socks::request_reply(socks::Reply::GeneralFailure), Then::Close);
  GTask* task = g_task_new(nullptr, nullptr, destination_judged, s);
  g_task_set_task_data(task, s, nullptr);
  g_task_run_in_thread(task, judge_destination);
  g_object_unref(task);
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  auto* s = new Session;
  s->state = *static_cast<std::shared_ptr<ClipProxy::State>*>(data);
  s->client = G_SOCKET_CONNECTION(g_object_ref(connection));
  g_socket_set_timeout(g_socket_connection_get_socket(connection), kHandshakeSeconds);
  step(s);
  return TRUE;
}

}  // namespace

ClipProxy::ClipProxy(ClipNetworkRules rules)
    : state_(std::make_shared<State>(State{std::move(rules), "clip", assets::secure_random_hex128(), {}})) {
  service_ = g_socket_service_new();
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* wanted = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* bound = nullptr;
  GError* error = nullptr;
  gboolean listening = g_socket_listener_add_address(G_SOCKET_LISTENER(service_), wanted, G_SOCKET_TYPE_STREAM,
                                                     G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error);
  g_object_unref(wanted);
  g_object_unref(loopback);
  if (!listening) {
    std::string text = error->message;
    g_error_free(error);
    g_object_unref(service_);
    throw std::runtime_error(text);
  }
  port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  g_signal_connect_data(service_, "incoming", G_CALLBACK(on_incoming), new std::shared_ptr<State>(state_),
                        +[](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<State>*>(p); },
                        GConnectFlags(0));
  g_socket_service_start(service_);
}

ClipProxy::~ClipProxy() {
  g_socket_service_stop(service_);
  g_socket_listener_close(G_SOCKET_LISTENER(service_));
  g_object_unref(service_);
}

std::string ClipProxy::uri() const {
  return "socks5://" + state_->user + ":" + state_->password + "@127.0.0.1:" + std::to_string(port_);
}

const std::vector<std::string>& ClipProxy::refused() const { return state_->refused; }

}  // namespace quillnest::desktop
