import { useState } from 'react';
import type { Actions } from '../common/actions';
import type { Ticket } from '../counter/ticketTypes';
import { Sheet } from './Sheet';

/** "{title} işlemleri": notes to the kitchen and for the table, the printed check, the register. */
export function ActionsSheet({
  actions,
  title,
  ticket,
  tableNote,
  onDevice,
  onKitchenNote,
  onTableNote,
  onClose,
}: {
  actions: Actions;
  title: string;
  ticket: Ticket | null;
  tableNote: string | null;
  onDevice: boolean;
  onKitchenNote: () => void;
  onTableNote: () => void;
  onClose: () => void;
}) {
  const [running, setRunning] = useState<'print' | 'register' | null>(null);
  const hasLines = (ticket?.lines.length ?? 0) > 0;
  const hasRound = (ticket?.check.rounds.length ?? 0) > 0;

  const print = async () => {
    setRunning('print');
    const answer = await actions.run('waiter.printCheck');
    setRunning(null);
    if (answer.ok) actions.notify('ok', `${title} adisyonu yazdırıldı`);
  };
  const toRegister = async () => {
    setRunning('register');
    const answer = await actions.run('waiter.sendToRegister');
    setRunning(null);
    if (!answer.ok) return;
    actions.notify(
      'ok',
      answer.warnings.length > 0 ? `${title} yazarkasaya gönderildi; ${answer.warnings.join('; ')}` : `${title} hesabı yazarkasaya gönderildi`,
    );
  };

  return (
    <Sheet title={`${title} işlemleri`} onClose={onClose}>
      <div className="w-actions">
        <button type="button" disabled={!hasRound} onClick={onKitchenNote}>
          <b>Mutfağa not gönder</b>
          <small>{hasRound ? 'Mutfak ekranında ve yazıcısında görünür' : 'Önce siparişi mutfağa gönderin'}</small>
        </button>
        <button type="button" onClick={onTableNote}>
          <b>{tableNote ? 'Masa notunu düzenle' : 'Masaya not ekle'}</b>
          <small>Yalnız personel görür; mutfağa gitmez</small>
        </button>
        <button type="button" disabled={running !== null || !hasLines} onClick={() => void print()}>
          <b>{running === 'print' ? 'Yazdırılıyor…' : 'Adisyon yazdır'}</b>
          <small>Hesap fişi kasanın yazıcısına gider</small>
        </button>
        <button type="button" disabled={running !== null || !hasLines} onClick={() => void toRegister()}>
          <b>{running === 'register' ? 'Gönderiliyor…' : onDevice ? 'Yazarkasaya yeniden gönder' : 'Hesabı yazarkasaya gönder'}</b>
          <small>Ödeme yazarkasada alınır (Inpos TSM / Pavo)</small>
        </button>
      </div>
    </Sheet>
  );
}
