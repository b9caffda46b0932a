#include "typescript.h"

#include <cctype>
#include <map>
#include <stdexcept>

namespace kuvel::tools {
namespace {

using api::TypeDesc;
using Kind = TypeDesc::Kind;

std::string singleQuoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A member name as TypeScript takes it: dotted method names need quotes.
std::string key(std::string_view name) {
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return singleQuoted(name);
  return std::string(name);
}

class Writer {
public:
  std::string type(const TypeDesc& desc) {
    switch (desc.kind) {
    case Kind::Null: return "null";
    case Kind::Text: return "string";
    case Kind::Boolean: return "boolean";
    case Kind::Integer:
    case Kind::Number: return "number";
    case Kind::Any: return "unknown";
    case Kind::AnyRecord: return params_ ? "object" : "Record<string, unknown>"; // a screen's own interface may be sent
    case Kind::AnyList: return "unknown[]";
    case Kind::Enum: {
      std::string names;
      for (auto option : desc.options) names += (names.empty() ? "" : " | ") + singleQuoted(option);
      return names;
    }
    case Kind::List: {
      const auto element = type(*desc.element);
      return (needsParentheses(*desc.element) ? "(" + element + ")" : element) + "[]";
    }
    case Kind::Map: return "Record<string, " + type(*desc.element) + ">";
    case Kind::Nullable: return desc.element->kind == Kind::Nullable ? type(*desc.element) : type(*desc.element) + " | null";
    case Kind::Outcome: // an empty record as data adds nothing to `ok`
      return desc.element->kind == Kind::Record && desc.element->members.empty() ? "Result<{}>" : "Result<" + type(*desc.element) + ">";
    case Kind::Record:
      if (desc.name.empty()) return inlineRecord(desc);
      name(desc);
      return std::string(desc.name);
    }
    return "unknown";
  }

  // Writes params: a record of any members may be given as any object.
  void params(bool on) { params_ = on; }

  // Every named record met so far, as interfaces in name order (a record met while writing one is
  // written too).
  std::string interfaces() {
    std::string out;
    std::map<std::string_view, bool> written;
    for (bool more = true; more;) {
      more = false;
      const auto pending = named_;
      for (const auto& [name, desc] : pending) {
        if (written[name]) continue;
        written[name] = true;
        more = true;
        bodies_[name] = body(*desc);
      }
    }
    for (const auto& [name, text] : bodies_) out += "export interface " + std::string(name) + " " + text + "\n\n";
    return out;
  }

private:
  static bool needsParentheses(const TypeDesc& desc) {
    return desc.kind == Kind::Enum ? desc.options.size() > 1 : desc.kind == Kind::Nullable;
  }

  void name(const TypeDesc& desc) {
    auto [found, added] = named_.emplace(desc.name, &desc);
    if (!added && found->second != &desc) throw std::runtime_error("two different records are named " + std::string(desc.name));
  }

  std::string member(const api::MemberDesc& m) {
    return key(m.name) + (m.optional ? "?: " : ": ") + type(*m.type);
  }

  std::string inlineRecord(const TypeDesc& desc) {
    if (desc.members.empty()) return "Record<string, never>";
    std::string out = "{ ";
    for (std::size_t i = 0; i < desc.members.size(); ++i) out += (i ? "; " : "") + member(desc.members[i]);
    return out + " }";
  }

  std::string body(const TypeDesc& desc) {
    std::string out = "{\n";
    for (const auto& m : desc.members) out += "  " + member(m) + ";\n";
    return out + "}";
  }

  bool params_ = false;
  std::map<std::string_view, const TypeDesc*> named_;
  std::map<std::string_view, std::string> bodies_;
};

bool allOptional(const TypeDesc& params) {
  if (params.kind != Kind::Record) return false;
  for (const auto& m : params.members)
    if (!m.optional) return false;
  return true;
}

} // namespace

std::string typescriptClient(const api::ScreenApi& api) {
  Writer writer;
  writer.type(api::typeOf<api::Refusal>());
  std::string methods = "/** Every method the core serves: its params and its result. */\nexport interface Methods {\n";
  for (const auto& [name, method] : api.methods()) {
    writer.params(true);
    const auto params = writer.type(*method.params);
    writer.params(false);
    methods += "  " + singleQuoted(name) + ": {\n    params: " + params + ";\n    result: " + writer.type(*method.result) + ";\n  };\n";
  }
  methods += "}\n\n/** Methods whose params may all be left out. */\nexport type MethodsWithoutParams =";
  bool any = false;
  for (const auto& [name, method] : api.methods()) {
    if (!allOptional(*method.params)) continue;
    methods += std::string(any ? " | " : " ") + singleQuoted(name);
    any = true;
  }
  methods += any ? ";\n\n" : " never;\n\n";

  std::string topics = "/** Every topic the core pushes, with its data. */\nexport interface Topics {\n";
  for (const auto& [name, topic] : api.topics()) {
    std::string data;
    for (const auto* desc : topic.data) data += (data.empty() ? "" : " | ") + writer.type(*desc);
    topics += "  " + singleQuoted(name) + ": " + data + ";\n";
  }
  topics += "}\n\n";

  const std::string records = writer.interfaces();
  return "// Generated by kuvel-api-client from the screen API's description (src/api); do not edit.\n"
         "// The build writes it again; a test fails when the committed file differs.\n"
         "import type { Bridge } from './bridge';\n\n"
         "/** What a sale screen's action answers: `ok` with data, or `ok` false with a Turkish message. */\n"
         "export type Result<T> = ({ ok: true } & T) | ({ ok: false } & Refusal);\n\n" +
         records + methods + topics +
         "export type MethodName = keyof Methods;\n"
         "export type ParamsOf<M extends MethodName> = Methods[M]['params'];\n"
         "export type ResultOf<M extends MethodName> = Methods[M]['result'];\n"
         "export type TopicName = keyof Topics;\n"
         "export type DataOf<T extends TopicName> = Topics[T];\n"
         "/** The params argument of `call`: optional when every param is. */\n"
         "export type ParamsArgs<M extends MethodName> = M extends MethodsWithoutParams ? [params?: ParamsOf<M>] : [params: ParamsOf<M>];\n\n"
         "export interface ApiClient {\n"
         "  call<M extends MethodName>(method: M, ...params: ParamsArgs<M>): Promise<ResultOf<M>>;\n"
         "  subscribe<T extends TopicName>(topic: T, handler: (data: DataOf<T>) => void): () => void;\n"
         "}\n\n"
         "/** The bridge with a typed `call` per method and a typed `subscribe` per topic. */\n"
         "export function apiClient(bridge: Pick<Bridge, 'call' | 'subscribe'>): ApiClient {\n"
         "  return {\n"
         "    call: (method, ...params) => bridge.call(method, params[0] as Record<string, unknown> | undefined),\n"
         "    subscribe: (topic, handler) => bridge.subscribe(topic, (data) => handler(data as never)),\n"
         "  };\n"
         "}\n";
}

} // namespace kuvel::tools
