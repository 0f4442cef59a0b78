// Calls a live turn's tool endpoint the way the agent programs do: the URL and token come from the
// turn's owner-only server file, and the SDK's own client speaks to it unchanged. Then two refusals
// through node:http, which sets Host itself. Prints one line per failure and exits non-zero on any.
//   node check.mjs <server file> <expected tool-call text>
import { readFileSync } from "node:fs";
import http from "node:http";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [serverFile, expectedCallText] = process.argv.slice(2);
const server = JSON.parse(readFileSync(serverFile, "utf8")).mcpServers.pellam;
const url = new URL(server.url);
const authorization = server.headers.Authorization;
const failures = [];
let checks = 0;
const expect = (label, got, wanted) => {
  checks += 1;
  if (JSON.stringify(got) !== JSON.stringify(wanted))
    failures.push(`${label}: got ${JSON.stringify(got)}, wanted ${JSON.stringify(wanted)}`);
};

const client = new Client({ name: "ampora-check", version: "1.0.0" });
const transport = new StreamableHTTPClientTransport(url, { requestInit: { headers: { Authorization: authorization } } });
await client.connect(transport);
expect("server", client.getServerVersion()?.name, "pellam");
expect("instructions", client.getInstructions()?.startsWith("Manage the local Ampora snapshot library."), true);
await client.ping();
const listed = await client.listTools();
expect("tools", Array.isArray(listed.tools), true);
const called = await client.callTool({ name: "no_such_tool", arguments: {} });
expect("call flagged", called.isError, true);
expect("call text", called.content?.[0]?.text, expectedCallText);
await client.close();

const status = (headers) =>
  new Promise((resolve, reject) => {
    const request = http.request(url, { method: "POST", headers: { Authorization: authorization, ...headers } });
    request.on("response", (response) => {
      response.resume();
      resolve(response.statusCode);
    });
    request.on("error", reject);
    request.end(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "ping" }));
  });
expect("origin", await status({ Origin: "http://127.0.0.1" }), 403);
expect("localhost", await status({ Host: `localhost:${url.port}` }), 403);
expect("plain", await status({ "Content-Type": "application/json" }), 200);

for (const failure of failures) console.log(failure);
console.log(`mcp client: ${checks - failures.length} checks passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
