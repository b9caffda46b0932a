import { AttractPage } from './AttractPage';
import { CardPage } from './CardPage';
import { CartPage } from './CartPage';
import { CashPage } from './CashPage';
import type { Page } from './kioskTypes';
import { MenuPage } from './MenuPage';
import { PaymentPage } from './PaymentPage';
import { ProductPage } from './ProductPage';
import { ServicePage } from './ServicePage';
import { StaffArea } from './staff/StaffArea';
import { SuccessPage } from './SuccessPage';

export function KioskPage({ page }: { page: Page }) {
  switch (page.name) {
    case 'attract':
      return <AttractPage />;
    case 'service':
      return <ServicePage />;
    case 'menu':
      return <MenuPage categoryId={page.categoryId} />;
    case 'product':
      return <ProductPage key={`${page.productId}:${page.editKey ?? ''}`} productId={page.productId} editKey={page.editKey} />;
    case 'cart':
      return <CartPage />;
    case 'payment':
      return <PaymentPage />;
    case 'card':
      return <CardPage paymentType={page.paymentType} provider={page.provider} />;
    case 'success':
      return <SuccessPage order={page.order} />;
    case 'cash':
      return <CashPage cash={page.cash} />;
    case 'staff':
      return <StaffArea />;
  }
}
