import { useCallback, useEffect, useState } from 'react';
import type { EditedCategory } from '../../common/api.gen';
import { useKiosk } from '../KioskContext';
import { StaffPage } from './StaffPage';

/** Which categories this kiosk shows, and which products are sold out for the rest of the day. */
export function MenuEditPage() {
  const { api } = useKiosk();
  const [tab, setTab] = useState<'categories' | 'soldOut'>('categories');
  const [categories, setCategories] = useState<EditedCategory[] | null>(null);
  const [message, setMessage] = useState<string | null>(null);

  const read = useCallback(async () => {
    const answer = await api.call('kiosk.menuEdit');
    if (answer.ok) setCategories(answer.categories);
    else setMessage(answer.message);
  }, [api]);
  useEffect(() => {
    void read();
  }, [read]);

  return (
    <StaffPage title="Menü">
      <div className="s-chips">
        <button type="button" className={`s-chip${tab === 'categories' ? ' s-chip-on' : ''}`} onClick={() => setTab('categories')}>
          Kategoriler
        </button>
        <button type="button" className={`s-chip${tab === 'soldOut' ? ' s-chip-on' : ''}`} onClick={() => setTab('soldOut')}>
          Tükenenler
        </button>
      </div>
      {message && (
        <p className="s-note" role="status">
          {message}
        </p>
      )}
      {!categories ? (
        <p className="s-hint">…</p>
      ) : tab === 'categories' ? (
        <CategoryHiding categories={categories} onMessage={setMessage} />
      ) : (
        <SoldOut categories={categories} onMessage={setMessage} />
      )}
    </StaffPage>
  );
}

function CategoryHiding({ categories, onMessage }: { categories: EditedCategory[]; onMessage: (text: string) => void }) {
  const { api } = useKiosk();
  const loaded = categories.filter((c) => c.hidden).map((c) => c.id);
  const [hidden, setHidden] = useState<string[]>(loaded);
  const changed = hidden.length !== loaded.length || hidden.some((id) => !loaded.includes(id));
  const noneLeft = categories.every((c) => hidden.includes(c.id));

  const toggle = (id: string) => setHidden((held) => (held.includes(id) ? held.filter((x) => x !== id) : [...held, id]));
  const save = async () => onMessage((await api.call('kiosk.hideCategories', { categoryIds: hidden })).message);

  return (
    <>
      <p className="s-hint">Kapalı kategoriler yalnız bu kioskta görünmez; kasa ve diğer kiosklar etkilenmez.</p>
      <div className="s-list">
        {categories.map((c) => (
          <button key={c.id} type="button" role="switch" aria-checked={!hidden.includes(c.id)} className="s-list-row" onClick={() => toggle(c.id)}>
            <span>{c.name}</span>
            <span className={hidden.includes(c.id) ? 's-off' : 's-on'}>{hidden.includes(c.id) ? 'Gizli' : 'Gösteriliyor'}</span>
          </button>
        ))}
      </div>
      {noneLeft && (
        <p className="s-error" role="alert">
          En az bir kategori açık kalmalı.
        </p>
      )}
      <button type="button" className="s-button s-wide" disabled={!changed || noneLeft} onClick={() => void save()}>
        Kaydet
      </button>
    </>
  );
}

function SoldOut({ categories, onMessage }: { categories: EditedCategory[]; onMessage: (text: string) => void }) {
  const { api } = useKiosk();
  const [categoryId, setCategoryId] = useState(categories[0]?.id ?? '');
  // What the hub took here, until the kiosk's next read of availability says the same.
  const [changed, setChanged] = useState<Record<string, boolean>>({});
  const category = categories.find((c) => c.id === categoryId);

  const flip = async (id: string, soldOut: boolean) => {
    const answer = await api.call('kiosk.setAvailability', { itemId: id, available: soldOut });
    onMessage(answer.message);
    if (answer.ok) setChanged((held) => ({ ...held, [id]: !soldOut }));
  };

  return (
    <>
      <p className="s-hint">Tükendi bütün şubede geçerlidir (kasa, kiosklar, paket platformları) ve ertesi iş günü kendiliğinden açılır.</p>
      <div className="s-chips">
        {categories.map((c) => (
          <button key={c.id} type="button" className={`s-chip${c.id === categoryId ? ' s-chip-on' : ''}`} onClick={() => setCategoryId(c.id)}>
            {c.name}
          </button>
        ))}
      </div>
      <div className="s-list">
        {category?.products.map((p) => {
          const soldOut = changed[p.id] ?? p.soldOut;
          return (
            <button key={p.id} type="button" role="switch" aria-checked={!soldOut} className="s-list-row" onClick={() => void flip(p.id, soldOut)}>
              <span>{p.name}</span>
              <span className={soldOut ? 's-off' : 's-on'}>{soldOut ? 'Tükendi' : 'Satışta'}</span>
            </button>
          );
        })}
      </div>
    </>
  );
}
