// Calls every energy tool of a live turn the way the agent programs do: the URL and token come from
// the turn's owner-only server file, and the SDK's own client speaks to the endpoint unchanged. The
// plan file names the arguments; each answer is written to the out file for the test to judge.
//   node energy_tools.mjs <server file> <plan file> <out file>
import { readFileSync, writeFileSync } from "node:fs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [serverFile, planFile, outFile] = process.argv.slice(2);
const server = JSON.parse(readFileSync(serverFile, "utf8")).mcpServers.pellam;
const plan = JSON.parse(readFileSync(planFile, "utf8"));

const client = new Client({ name: "ampora-energy-tools", version: "1.0.0" });
const transport = new StreamableHTTPClientTransport(new URL(server.url), {
  requestInit: { headers: { Authorization: server.headers.Authorization } },
});
await client.connect(transport);
const listed = await client.listTools();

const calls = [];
const call = async (name, args) => {
  const answer = await client.callTool({ name, arguments: args });
  const text = answer.content?.[0]?.text ?? "";
  calls.push({ name, isError: answer.isError === true, text });
  return answer.isError ? null : JSON.parse(text);
};

await call("list_energy_snapshots", {});
const requested = await call("request_energy_snapshot", { date: plan.date });
await call("open_energy_snapshot", { id: plan.openId });
const id = requested?.captureId ?? plan.openId;
await call("archive_energy_snapshot", { id });
await call("restore_energy_snapshot", { id });
await call("read_hourly_readings", { day: plan.hourlyDay, zones: plan.zones });
await call("find_infrastructure_assets", { query: plan.query });
await call("propose_infrastructure_asset", { asset: plan.asset, reason: plan.reason, expectedRevision: 0 });
await client.close();

writeFileSync(outFile, JSON.stringify({ tools: listed.tools.map((tool) => tool.name), calls }));
const failed = calls.filter((made) => made.isError);
for (const made of failed) console.log(`${made.name}: ${made.text}`);
console.log(`energy tools: ${calls.length - failed.length} calls answered, ${failed.length} refused`);
process.exit(failed.length ? 1 : 0);
