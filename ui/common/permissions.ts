// Labels of the permissions a counter action may need, as the approval dialog names them.
export const PERMISSION_LABELS: Record<string, string> = {
  'sale.discount': 'İndirim',
  'sale.void_sent_line': 'Mutfağa giden ürünü iptal',
  'sale.void_check': 'Hesap iptali',
  'sale.hold': 'Müşteri bekletme',
  'sale.recall': 'Bekleyeni geri çağırma',
  'payment.collect': 'Tahsilat (ödeme alma)',
  'payment.refund': 'İade',
  'table.move': 'Masa değiştirme',
  'table.merge': 'Masa birleştirme',
  'account.collect': 'Cari tahsilat',
  'account.pay': 'Cari ödeme (kasadan para çıkışı)',
  'account.reverse': 'Cari tahsilat/ödemeyi geri alma',
  'report.day_end': 'Gün sonu (X/Z)',
  'platform.manage': 'Platform yönetimi',
  'settings.manage': 'Kasa ayarları',
  'tab.tables': 'Masalar',
  'tab.orders': 'Siparişler',
  'tab.delivery': 'Paket servis',
  'tab.platforms': 'Platformlar',
  'tab.refunds': 'İade',
  'tab.accounts': 'Cari',
  'tab.shift': 'Vardiya',
  'tab.reports': 'Raporlar',
  'tab.settings': 'Ayarlar (Tükendi dahil)',
};

export const ROLE_LABELS: Record<string, string> = {
  WAITER: 'Garson',
  CASHIER: 'Kasiyer',
  MANAGER: 'Müdür',
  COURIER: 'Kurye',
};
