// A device of the test's own on the development hub, for what no screen under test does: it pairs
// with a spare activation code and a key made here, signs its requests as every device does, and
// can change the store's printing setup or send events (a merge of two checks, made as the
// counter's table screen would make it).
import { createHash, generateKeyPairSync, randomUUID, sign } from 'node:crypto';

const LINE_FIELDS = [
  'id', 'parentLineId', 'lineType', 'productId', 'modifierGroupId', 'modifierId', 'modifierAction', 'name', 'shortName',
  'quantityMilli', 'unitPriceMinor', 'taxCategoryCode', 'taxRateBp', 'kitchenRouteCode', 'note', 'allocationWeightMinor',
];

export async function hubTool(base, code) {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const activated = await fetch(`${base}/v1/devices/activate`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ code, name: 'Test aracı', publicKey: publicKey.export({ format: 'jwk' }).x, platform: 'test' }),
  });
  if (!activated.ok) throw new Error(`activation failed: ${activated.status} ${await activated.text()}`);
  const device = await activated.json();
  let deviceSeq = 0;

  async function request(method, path, body) {
    const text = body === undefined ? '' : JSON.stringify(body);
    const timestamp = String(Date.now());
    const digest = createHash('sha256').update(text).digest('hex');
    const signature = sign(null, Buffer.from(`${method}\n${path}\n${timestamp}\n${digest}`), privateKey).toString('base64url');
    const answer = await fetch(`${base}${path}`, {
      method,
      headers: { 'content-type': 'application/json', 'x-device-id': device.deviceId, 'x-timestamp': timestamp, 'x-signature': signature },
      body: body === undefined ? undefined : text,
    });
    const json = await answer.json().catch(() => null);
    if (!answer.ok) throw new Error(`${method} ${path}: ${answer.status} ${JSON.stringify(json)}`);
    return json;
  }

  function event(checkId, type, payload) {
    deviceSeq += 1;
    const now = Date.now();
    return {
      id: randomUUID(),
      checkId,
      tenantId: device.tenantId,
      storeId: device.storeId,
      deviceId: device.deviceId,
      deviceSeq,
      storeSeq: null,
      hlc: `${String(now).padStart(13, '0')}-00000-${device.deviceId}`,
      occurredAt: new Date(now).toISOString(),
      userId: null,
      schemaVersion: 1,
      type,
      payload,
    };
  }

  async function send(...events) {
    const answer = await request('POST', '/v1/events', { events });
    if (answer.rejected?.length) throw new Error(`events refused: ${JSON.stringify(answer.rejected)}`);
  }

  return {
    request,
    /** Every check of the store today, as the hub rebuilds them. */
    async checks() {
      return (await request('GET', '/v1/checks?scope=STORE')).checks;
    },
    /** Merges the check numbered `from` into the one numbered `into`, as a table merge does. */
    async merge(from, into) {
      const checks = await this.checks();
      const source = checks.find((c) => c.displayNumber === from && c.status === 'OPEN');
      const target = checks.find((c) => c.displayNumber === into && c.status === 'OPEN');
      if (!source || !target) throw new Error(`no open checks #${from} and #${into}`);
      const active = source.lines.filter((line) => line.status === 'ACTIVE');
      const lines = active.map((line) => Object.fromEntries(LINE_FIELDS.map((field) => [field, line[field] ?? null])));
      const sentLineIds = active.filter((line) => line.roundId).map((line) => line.id);
      await send(
        event(target.id, 'CHECK_MERGED_IN', { sourceCheckId: source.id, sourceDisplayNumber: source.displayNumber, lines, sentLineIds }),
        event(source.id, 'CHECK_MERGED_OUT', { targetCheckId: target.id }),
      );
    },
    /**
     * Sends the unsent lines of the open check numbered `number` to `stationId` as one round with a
     * ticket per line, as a kitchen that takes every item on its own ticket gets them; waits until
     * the hub holds `count` such lines.
     */
    async sendLinesApart(number, stationId, count) {
      for (let attempt = 0; attempt < 50; attempt++) {
        const check = (await this.checks()).find((c) => c.displayNumber === number && c.status === 'OPEN');
        const unsent = (check?.lines ?? []).filter((line) => line.status === 'ACTIVE' && !line.roundId);
        const tops = unsent.filter((line) => !line.parentLineId);
        if (tops.length >= count) {
          const lineIds = unsent.map((line) => line.id);
          const withOptions = (top) => {
            const family = [top.id];
            for (const id of family) family.push(...unsent.filter((line) => line.parentLineId === id).map((line) => line.id));
            return family;
          };
          const tickets = tops.map((top) => ({ ticketId: randomUUID(), stationId, lineIds: withOptions(top) }));
          await send(event(check.id, 'ROUND_SENT', { roundId: randomUUID(), roundNo: check.rounds.length + 1, lineIds, tickets }));
          return;
        }
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
      throw new Error(`check #${number} never had ${count} unsent lines on the hub`);
    },
  };
}
